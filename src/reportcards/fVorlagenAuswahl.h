#pragma once
// Two tree choosers over parts of the template folder: " Formularauswahl" for
// the word processor's document templates (".wdv", with a live preview and the
// school's letterhead) and "Formular auswählen" for list templates (".fr3" band
// reports, ".kvl" grade lists, ".skl" class lists). Folders are read level by
// level as they are opened.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// Common roles of both trees.
namespace vorlagenbaum {
constexpr int ArtRole = Qt::UserRole + 1;
constexpr int PfadRole = Qt::UserRole + 2; // path below the root (with extension for files)
constexpr int SymbolRole = Qt::UserRole + 3;
enum Art { Ordner = 1, Vorlage, Platzhalter };
} // namespace vorlagenbaum

// What the choosers reach on a higher floor, set at start-up; left unset, its
// command stays disabled.
struct TVorlagenAuswahlDienste {
    // The update window, where new templates are installed (downloaded or from a ZIP file).
    std::function<void(QWidget *owner)> FormulareInstallieren;
};
TVorlagenAuswahlDienste &VorlagenAuswahlDienste();

class TfrmWPTextFormularsammlung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWPTextFormularsammlung(QWidget *parent = nullptr);

    QString Directory;                          // root folder
    QString FileExtension = QStringLiteral("wdv");
    QString FileName;                           // result: full path, or "Neu"
    QCheckBox *cbFormularkopf;

    bool execute();
    void BuildTree();
    void ExpandNode(QStandardItem *node);
    void Auswahl();
    void DeleteFormular();
    // "Neue Formulare installieren...": administrator gate, the update window, the tree read again.
    void FormulareInstallieren();
    QStandardItemModel *model() const { return FModel; }
    QTreeView *tree() const { return tvFormu; }
    wp::Editor *preview() const { return wptPreview; }
    QPushButton *btOK;

private:
    void vorschau();
    QStandardItemModel *FModel;
    QTreeView *tvFormu;
    wp::Editor *wptPreview;
    QLabel *lbVorschau;
    QPushButton *btLeer, *btBriefkopf, *btInstallieren, *btCancel;
    QAction *pmnuDelete;
};

class TfrmZLFormularAuswahlFR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLFormularAuswahlFR(QWidget *parent = nullptr);

    QString RootDir;
    QString FFormular;
    QString FileName;
    QString FileNameRel;

    // aKlasse is kept for the callers' sake; the list templates know no class.
    bool Execute(const QString &aNodeText, const QString &aKlasse);
    void Vorbereiten(const QString &aNodeText);
    void BuildTree();
    void ExpandNode(QStandardItem *node);
    bool SelectPath(const QString &path);
    void Auswahl();
    // Deleting passes the administrator gate like every other delete.
    void DeleteFormular();
    QStandardItemModel *model() const { return FModel; }
    QTreeView *tree() const { return tvFormu; }
    QPushButton *btOK;

private:
    QStandardItemModel *FModel;
    QTreeView *tvFormu;
    QPushButton *btCancel;
    QAction *pmnuDelete;
};
