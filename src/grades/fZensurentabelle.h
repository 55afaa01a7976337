#pragma once
// The grade table window "Zensurenliste": a class's report cards as one grid,
// typed or clicked in, saved into every card, printed and exported.

#include "grades/ZLZensurentabelle.h"
#include "grades/fNotengitter.h"

#include <functional>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmZensurentabelle : public TfrmNotengitter {
    Q_OBJECT
public:
    explicit TfrmZensurentabelle(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmZensurentabelle() override;

    // Prints the list of one column key over the class (a list of the lists layer);
    // unset, its menu entry stays disabled.
    using TEinzelfachDruck =
        std::function<void(const QString &schuljahr, int halbjahr, const QString &klasse, const QString &schluessel)>;
    static TEinzelfachDruck &EinzelfachDruck();

    // Opens the table of the class ("<Alle>", "<M>" or a class); the subject is not used.
    // True when closed with "Schließen" or Esc; false when loading failed or it was closed otherwise.
    bool execute(const QString &aKlasse, const QString &Fach);
    // Opening without showing (tests and execute): false when the cards could not be read.
    bool Vorbereiten(const QString &aKlasse);

    TZensurentabelle &Tabelle() { return *FTabelle; }
    ui::StringGrid *Grid() const { return sg; }
    bool DataChanged() const { return FDataChanged; }

    // Commands (also reached by the buttons and menus).
    void btSaveClick();
    bool SaveCheck() override;
    void NotenKnopf(QAbstractButton *button, Qt::MouseButton mouse);
    void FillSpalte();
    void VornotenUebernehmen();
    void ZusatzAnfuegen();
    void DatenLoeschen();
    void ImportClipboard();
    // Ctrl+V: the clipboard's lines into the pupils' rows from the cursor on, after the
    // administrator password; locked cards and missing fields take nothing. Returns the cells changed.
    int Einfuegen();
    void ExportClipboard();
    void ExportXLS();
    void Drucken();
    void btTabelleAnpassenClick();
    // Asks the school once for each scale the label says is open, and reloads.
    void SkalaFestlegen();
    // "Statistik" (F8): the grade development of the cursor row's pupil in the cursor column.
    void Statistik();
    void VorzensurenZeigen(bool on);
    void LayoutTabelle();
    // The file name the sheet is proposed under.
    QString TabellenDateiname() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool laden();
    void setDataChanged(bool changed);
    void aktuelleSpalteGeaendert();
    void leerfeldGeklickt(int row, int col);
    // Says in the status line why the cell took no key.
    void eingabeAbgelehnt(int row, int col);
    void editorenSetzen();
    // The current column's previous grades taken over (vornoten) or its grades given a suffix,
    // after asking for the sign.
    void mitZusatzzeichen(bool vornoten);
    void codeKnoepfeBeschriften();
    bool readOnly() const;
    int aktuelleZeile() const;
    int aktuelleSpalte() const;

    db::Connection &FDB;
    std::unique_ptr<TZensurentabelle> FTabelle;
    QString FKlasse;
    QString FSpaltenliste;
    bool FDataChanged = false;
    bool FMarkAZeile = false;
    bool FEinzelfachSpeichern = true;
    QString AZusatzzeichen;
    QStringList ZTBKurse;
    QStringList ZTBFaecherWPF, ZTBFaecherWF, ZTBFaecherFS, ZTBFaecherHS, ZTBFaecherRE, ZTBFaecherAG, ZTBFaecherFU;

    QFrame *pnTop;
    QLabel *lbSchuljahr;
    QLabel *lbSpalteAktuell;
    QLabel *lbStatus;
    QLabel *lbSkala; // a scale the program cannot place, said above the table
    QPushButton *btTabelleAnpassen, *btSave, *btClose, *btPrint, *btDelete, *btUebernehmen, *btTools, *btFillSpalte,
        *btStatistik, *btVorschauZeugnis;
    QCheckBox *cbVorzensurenZeigen;
    QSlider *tbZoom;
    QWidget *pnTools;
    QList<QPushButton *> FNotenKnoepfe;
    QList<QPushButton *> FCodeKnoepfe;
    ui::StringGrid *sg;
    QLabel *pnMessage;
    QProgressBar *pbFortschritt;
    QMenu *FPrintMenu;
    QMenu *FToolsMenu;
};

// Hiding of the grade buttons above the table, for this run of the program.
extern bool gZensurentabelleToolsAusblenden;
