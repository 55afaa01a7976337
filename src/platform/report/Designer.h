#pragma once
// A plain designer for list templates: pages, bands and objects in a tree, a
// property table, a live preview over sample data; add, move, resize and
// delete objects and bands; open and save .fr3 files.

#include "platform/report/Prepared.h"
#include "platform/report/Template.h"

#include <QDialog>

#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

namespace report {

class Designer : public QDialog {
    Q_OBJECT
public:
    explicit Designer(QWidget *parent = nullptr);
    ~Designer() override;

    // Opens the designer modally on a template file; a file that does not exist
    // starts as a new A4 portrait template saved under that name.
    // Returns whether the template was saved.
    static bool editFile(QWidget *owner, const QString &fileName, const QString &templateFolder);

    // Loads a file; false (and a message) when it cannot be read.
    bool openFile(const QString &fileName);
    void newTemplate();
    bool save();
    bool saveAs();

    const Template &currentTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }
    bool isModified() const { return m_modified; }
    bool wasSaved() const { return m_saved; }

    // Selection: page index, band index (-1: the page itself or a page object), object index (-1: none).
    void select(int page, int band, int object);
    bool addBand(BandKind kind);
    bool addObject(ObjectKind kind);
    bool deleteSelected();
    // Moves (or, with resize, grows) the selected object or band by millimetres.
    bool nudge(double dx, double dy, bool resize);
    // Sets a property of the selection, as typed into the property table.
    bool setSelectedProperty(const QString &name, const QString &value);

    const PreparedReport &preview() const { return m_preview; }
    QString previewError() const;

    // Closing asks before unsaved changes are lost.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Selection {
        int page = 0;
        int band = -1;
        int object = -1;
    };
    void start(const Template &t, const QString &fileName);
    void showError(const QString &instruction, const QString &detail);
    void rebuildTree();
    void fillProperties();
    void refreshPreview();
    void changed();
    bool confirmClose();
    void updateTitle();
    void onPropertyEdited(int row, int column);
    void onPreviewClicked(int page, int object);
    Object *selectedObject();
    Band *selectedBand();

    Template m_template;
    QString m_fileName;
    QString m_folder;
    bool m_modified = false;
    bool m_saved = false;
    bool m_filling = false;
    Selection m_sel;
    PreparedReport m_preview;

    QTreeWidget *m_tree;
    QTableWidget *m_props;
    PreviewWidget *m_view;
    QComboBox *m_bandKind;
    QComboBox *m_objectKind;
    QLabel *m_error;
};

} // namespace report
