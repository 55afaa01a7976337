#pragma once
// The browser of the template collection in table Formulare: categories and
// their templates, filtered by state and school form, with the commands to
// create, delete, import, export and describe templates and collection files.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmZLFormularAuswahlDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLFormularAuswahlDB(QWidget *owner = nullptr);

    // Shows the browser at the template (or else the category); with buttons the
    // chosen template's ID when confirmed with "OK", otherwise 0.
    int execute(const QString &aKategorie, int aFormularID, bool aShowButtons);
    // Everything execute does before the window shows.
    void Vorbereiten(const QString &aKategorie, int aFormularID, bool aShowButtons);
    // Reads the tree again under the filters, keeping the selection where it can.
    void BuildTree();
    bool SelectFormular(int aFormularID);
    bool SelectKategorie(const QString &aKategorie);
    int FormularID() const;    // the selected template's row, 0 when none
    QString Kategorie() const; // the category of the selected node

    // The pop-up menu's commands.
    void NeuesFormular(const QString &typ);
    void FormularLoeschen();
    void KategorieLoeschen();
    void AlleLoeschen();
    void DateiImportieren();
    void DateiExportieren();
    void SammlungImportieren();
    void SammlungExportieren();
    void Eigenschaften();

    QLabel *lbGruppeA, *lbGruppeB, *lbHinweis;
    QComboBox *cbGruppeA, *cbGruppeB;
    QTreeWidget *tvFormulare;
    QMenu *pmFormulare;
    QAction *pmnuNeuKVZ, *pmnuNeuWDV, *pmnuNeuFR3, *pmnuFormularLoeschen, *pmnuGruppeLoeschen, *pmnuAlleLoeschen,
        *pmnuDateiImport, *pmnuDateiExport, *pmnuSammlungImport, *pmnuSammlungExport, *pmnuEigenschaften;
    QPushButton *btBearbeiten, *btOK, *btCancel;

private:
    void filterFuellen();
    void auswahlGeaendert();
    void markieren(QTreeWidgetItem *item, int column);
    // The read-only stop and the administrator gate before a change.
    bool aendern();
    QTreeWidgetItem *kategorieKnoten() const;
    bool FBauen = false;
    bool FMitKnoepfen = false;
};
