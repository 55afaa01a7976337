#pragma once
// The template chooser "Zeugnisformular auswählen": the tree of report-card
// templates below the template folder, read from the disk level by level as
// folders are opened, with a school-form filter, an empty-form preview,
// deleting to the trash and the class's default template.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"

// The editor of the school's own report-card header; unset keeps its buttons disabled.
std::function<void(QWidget *owner)> &ZeugniskopfEditor();

class TfrmFormularAuswahl : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormularAuswahl(QWidget *parent = nullptr);

    QString Directory;     // the template folder, root of the tree
    QString FileExtension; // "KVZ"; the tree always lists ".kvz" files
    bool EnablePreview = false;
    QString AFormular;     // category opened first
    QString FileName;      // result: full path, or "Neues Formular KVZ"
    QString FileNameRel;   // result: path below the template folder, "\" between folders

    // True when a template (or "Neues Formular erstellen...") was confirmed; with a
    // class, the template becomes that class's default.
    bool Execute(const QString &aNodeText, const QString &aKlasse);
    // Browsing only: no "OK", no class default.
    bool ExecutePreview(const QString &aNodeText);

    // The steps of opening without showing (tests).
    void Vorbereiten(const QString &aNodeText, bool nurVorschau = false);
    // Closing with "OK": the class default and the header setting.
    void Bestaetigen(const QString &aKlasse);
    void BuildTree();
    void ExpandNode(QStandardItem *node);
    // Selects the node at that path below the tree ("Zeugnis NI/Grundschule/Zeugnis GS 3").
    bool SelectPath(const QString &path);
    void SetFilter(int index);
    void DeleteFormular();
    void ShowNeuesFormular(bool show);

    QStandardItemModel *model() const { return FModel; }
    QTreeView *tree() const { return tvFormu; }

    enum Art { Kategorie = 1, Ordner, Formular, Platzhalter, Hinweis };
    static constexpr int ArtRole = Qt::UserRole + 1;
    static constexpr int PfadRole = Qt::UserRole + 2; // folder or file path below Directory

private:
    void knotenGewaehlt();
    void downloadFarbe(bool rot);
    QStandardItem *neuerOrdner(const QString &name, const QString &pfad, bool kategorie);
    QString ordnerPfad(const QStandardItem *node) const;

    QStandardItemModel *FModel;
    QTreeView *tvFormu;
    QPushButton *btOK, *btCancel, *btPreview, *btKopfBerarbeiten, *btDownload;
    QCheckBox *cbEigenerZeugniskopf;
    QComboBox *cbFilter;
    QMenu *pmTree;
    QAction *pmnuDeleteFormular, *pmnuFormularordner, *pmnuNeuesFormularSZZ;
    bool FNurVorschau = false;
};

// The chooser as creation and the other windows open it: the full path of the
// chosen template, empty when cancelled.
QString ZeugnisformularAuswaehlen(QWidget *owner, const QString &ordner, const QString &knoten, const QString &klasse);
