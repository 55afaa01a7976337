#pragma once
// The subject-list editor: the school's subjects in a grid, saved back when it
// closes after a change.

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <functional>

#include "core/DataRecords.h"
#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDLGFaecher : public QDialog {
    Q_OBJECT
public:
    enum Col {
        ColFix,
        ColKZ,
        ColBez,
        ColGruppe,
        ColNote,
        ColText,
        ColGW,
        ColBlock,
        ColKurse,
        ColDatenfeld,
        ColID,
        ColCount
    };

    TfrmDLGFaecher(db::Connection &c, QWidget *parent = nullptr);

    // Shows the editor modally; true when closed with "Schließen".
    bool execute();

    // Seams to windows of other parts; their commands stay disabled while unset.
    // The template chooser answers a report-card template file, empty when cancelled.
    static std::function<QString(QWidget *owner)> TemplateChooser;
    static std::function<void(QWidget *owner)> PrintFaecherliste;

    void LoadGrid();
    // Writes the grid in one transaction, keeping the columns the grid does not show:
    // of a stored subject only what was changed here, and only while no other machine
    // changed or deleted it meanwhile (those are named, their rows stay as typed and
    // are written at the next save); false (with a message) when the database refused,
    // then nothing is changed, or when a subject was refused.
    bool SaveGrid();
    bool modified() const { return FModified; }

    void AddRow();
    void DeleteRow();
    void ToggleMark();
    void SortBy(int col);
    void ClearMarks();
    void ClearList();
    void LoadVorgabe();
    // Adds the subjects named by "Note_"/"Text_" merge fields; the number added.
    int AddFromFieldNames(const QStringList &names);
    void FaecherAusZeugnisformular();
    bool isActive(int row) const;
    void setActive(int row, bool active);
    ui::StringGrid *grid() const { return sgFaecher; }

protected:
    void done(int r) override;

private:
    void setupGrid();
    void prepareRow(int row);
    void setHeaders();
    void showHelp(int col);

    db::Connection &FDB;
    ui::StringGrid *sgFaecher = nullptr;
    ui::StringGridModel *FModel = nullptr;
    QLabel *lbTitel = nullptr;
    QLabel *lbTitel2 = nullptr;
    QMenu *FToolsMenu = nullptr;
    QAction *acVorlage = nullptr;
    QAction *acDrucken = nullptr;
    bool FModified = false;
    // Per stored subject: its row's values as loaded (the form SaveGrid builds) and as read.
    QMap<int, TZeileGeladen> FGeladen;
    QVariantMap zeilenWerte(int row) const;
    bool FLoading = false;
    QString FKategorie;
};
