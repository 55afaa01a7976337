#pragma once
// "Zeugnis": the report-card window. One stored report card at a time in the
// protected form editor wpt1: walk a class's cards, type grades and texts,
// change the header data, watch the averages, save, print, write a PDF.

#include "records/ZLNotenskala.h"
#include "reportcards/ZLZeugnisFenster.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class TNotenskala;

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TZeugnisEditor;
class TfrmZeugnisdaten;

// Form protection switched off for now; cleared whenever a report-card window is created.
extern bool gFormularschutzAus;

class TfrmZeugnis : public QDialog {
    Q_OBJECT
public:
    // The scale of the card in work (gZeugnis): its school form and level.
    static TSkala kartenSkala();
    // Windows of the floors above, set at start-up; an unset one keeps its control hidden.
    struct Services {
        std::function<void(QWidget *owner, int sid)> Zensurenuebersicht;
        std::function<void(QWidget *owner, int sid)> Notizen;
        std::function<void(TfrmZeugnis &window, int sid)> Zwischenzeugnis;
        // Report-card print dialog for a class (print kind empty: all cards; zid -1: all).
        std::function<void(QWidget *owner, const QString &schuljahr, int halbjahr, const QString &klasse,
                           const QString &druckart, int zid)>
            PrintZeugnisseStapel;
        // The list of one subject's entries of a class.
        std::function<void(QWidget *owner, const QString &schuljahr, int halbjahr, const QString &klasse,
                           const QString &feld)>
            PrintZensurenlisteEinzelfach;
        // The print centre on the area "Zensurenlisten".
        std::function<void(QWidget *owner)> Zensurenlisten;
        // Writes the pupil's grade-collection entries of a half-year (school year
        // as a number) into a card document.
        std::function<void(db::Connection &c, wp::Document &doc, int sid, int sj, int hj)> NotensammlungEinfuegen;
    };
    static Services &services();

    explicit TfrmZeugnis(db::Connection &c, QWidget *owner = nullptr);
    ~TfrmZeugnis() override;

    // ids: the report cards to walk with previous/next (the main window's
    // selection); empty: only the card azid. Shows the window modally; true when
    // closed with "Schließen".
    bool execute(int azid, const QList<int> &ids = {});
    // The same without showing (tests).
    void Vorbereiten(int azid, const QList<int> &ids = {});

    // --- state
    int FZID = -1;
    int FSID = -1;
    int FSuchZID = -1;
    TFormularStatus FFormularStatus = TFormularStatus::fls_Leer;
    bool FLocked = true;
    bool FEinzelzeugnis = true;
    QString FBereich;
    QString FZeugniskopf;
    int FPageIndexZeugnisdaten = 0;
    QStringList slZeugnisliste;
    wp::Editor *editor() const;
    TZeugnisLockState lockState() const { return FLockState; }

    // --- operations
    void LoadZeugnis(int zid, bool mitWarten);
    bool SaveZeugnis();
    // The save prompt; false when the user's edits could not be stored.
    bool CheckSave();
    bool FillFeldliste();
    void UpdateLockState();
    void FillHalbjahrTabs();
    void ShowInfoZeugnis();
    void ShowArchivHinweis();
    void UpdateFormularschutz();
    void SetCurrentField(const QString &feldname);
    bool Vorheriges();
    bool Naechstes();
    bool ZeugnisAuswaehlen();
    void TabWechseln(int index);
    // "Kopf-/Fußteil ändern".
    void btZeugnisdatenClick();
    void FormularschutzUmschalten();
    void FeldmarkenUmschalten();
    // Rewrites the average fields (F9, typing in grade fields).
    void DurchschnitteSetzen(bool labelAuffrischen);
    void DurchschnittsLabelAuffrischen();
    QString Durchschnittstext() const;
    // A click on the averages label: which averages to show.
    void DurchschnittsAuswahl();
    void FeldlisteKopieren();
    void FeldUmbenennen(const QString &alt, const QString &neu);
    // "Schriftgröße Textfelder -1/+1"; false (message shown) without that style.
    bool TextfelderSchriftgroesse(int delta);

    // --- commands on the whole card
    // Empties a group of entries (choice as TfrmZeugnisDatenLoeschen gives it).
    void ZeugnisDatenLoeschen(int auswahl);
    // Takes entries over from the pupil's card of that half-year (choice as
    // TfrmZeugnisVorzeugnisUebernehmen gives it); false when there is none.
    bool VorzeugnisUebernehmen(const QString &schuljahr, int halbjahr, int auswahl);
    // "Formular": the card made anew from a template (the chooser's, or the
    // card's own when that is still in its folder); entries that both hold carry over.
    bool FormularNeu();
    // The same with the template given; nothing is stored until the next save.
    bool FormularNeuAnlegen(const QString &vorlage);
    // The card's own template in the state's template folder; empty when it is not there.
    QString AltesFormular() const;
    // "Notensammlung": the entries of the school's half-year shown, then written into the card.
    bool NotensammlungUebernehmen();
    // "Eintrag in alle Zeugnisse der Klasse einfügen": one text into a field of the
    // class's cards; the card is read again afterwards. False when nothing was run.
    bool EintragAlleZeugnisse();
    // The pupil's grade overview; the card is read again afterwards.
    void Zensurenuebersicht();
    // Appends a document file as a new section, its fields filled once.
    bool DateiAnfuegen(const QString &fileName);

    // --- output
    // The card merged for output as PDF (A4 in points, title "Zeugnis"); opened afterwards on request.
    bool SaveToPDF(const QString &fileName, bool autoLaunch, QString *error = nullptr);
    // Save as by extension: ".pdf" merged, others with unmerged fields.
    bool SpeichernAls(const QString &fileName);
    void ZeugnisAlsDatei();
    // "Zeugnis drucken": false when cancelled or failed.
    bool ZeugnisDrucken();
    // The on-screen notes of one page (background and frames come first).
    void Seitenanzeige(const wp::PagePaintInfo &info) const;

    // --- text modules and quick inserts (fZeugnisTextbausteine.cpp)
    // The picker beside the window (button "Textbausteine", F11).
    void TextbausteineZeigen();
    // F12: the code dialog; the module goes in at the cursor.
    bool TBCodeDialog();
    // Inserts a code dialog's answer; a promotion code ("VS...") is remembered in "KZ_VS".
    bool TBCodeTextEinfuegen(const QString &code, const QString &text);
    // Inserts at the cursor: a rich text formatted over the selection, else as typed.
    bool TBTextEinfuegen(const QString &text);
    // "#" (F3 false) or F3 (true): the word before the cursor as short code.
    bool Kurzcode(bool f3);
    // F5 and F6: the pupil's first name and a blank, or "•/•".
    bool TextTippen(const QString &text);
    // The quick-insert buttons by their caption.
    void SchnellBaustein(const QString &code, TSchnellGruppe gruppe);
    void BemerkungBaustein(const QString &code);
    void VersetzungsvermerkBaustein(const QString &code);
    void AGEintragen();
    // Subject-note markers: art 0 the button (cycles), 1 "*1)", 2 "*2)", 3 asked, 4 removed.
    void AnmerkungFach(int art);
    // The forms of address of the name label's menu (pmnuP1..pmnuP12).
    QStringList Anreden() const;
    void AnredeEinfuegen(const QString &anrede);
    // "Markierten Text als Textbaustein speichern": plain or formatted.
    bool MarkierungAlsTextbaustein(bool formatiert);
    // Edits the module behind a quick button's code (administrator only).
    void ProgrammBausteinBearbeiten(const QString &code);
    // A click on a text-module choice field.
    bool TextblockAuswahl(const wp::ObjectRef &ref);
    QPushButton *btAnmerkungFach1HJ = nullptr;

    // --- interim report cards: the stored text replaces the document
    bool LoadDocZwischenzeugnis(const QByteArray &text);
    // The name label's text (name, class, half-year) as shown above the card.
    QString NameLabelText() const;

    // --- keys and mouse in the editor (the editor calls these)
    bool TasteVorher(QKeyEvent *event);
    void TasteNachher(QKeyEvent *event, const QString &feldVorher);
    // A field that stands more than once on the card holds one text: the others take
    // the text of the one at the cursor.
    void GleicheFelderAngleichen(const QString &feld);
    // The window's answer to a double click in the card; false when it leaves it to the editor.
    bool DoppelKlick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aufbauen();
    void ladenIntern(int zid);
    void kopfdatenVorbelegen(TfrmZeugnisdaten &dialog);
    void kopfdatenSchreiben(TfrmZeugnisdaten &dialog);
    void navigationZeigen();
    void aktuellesFeldPruefen();
    // The cursor moved to feld: a grade typed into the grade field it left that the
    // school's scale does not know is said, and the cursor goes back to it (false).
    bool notenfeldPruefen(const QString &feld);
    // Puts the cursor into a grade field that was refused, its grade marked to be typed
    // over; leaving the field checks it against vorher again. False without such a field.
    bool notenfeldMarkieren(const QString &feld, const QString &vorher);
    // Before the card leaves (print, PDF, file): a slip among its grades is said and
    // marked in its field, and nothing leaves (false).
    bool ausgabeNotenPruefen();
    // "Albers, Anna (2024/2025, 1. Halbjahr)"; empty without a card.
    QString kartenName() const;
    void feldlisteKlick(const QString &key);
    void kontextmenueZeigen(const QPoint &globalPos);
    // The editor, field marks and protection button as gFormularschutzAus says.
    void formularschutzZeigen();
    // After a new document in the editor: field list, protection, averages and
    // pages follow, and the card counts as changed.
    void dokumentGewechselt();
    void druckmenueZeigen();
    void schnelleingabeAufbauen(QWidget *panel);
    void anredenMenueZeigen(const QPoint &globalPos);
    // Sets a field by name with the window's after-work (repaint, sound, cursor into the field).
    bool feldAnhaengen(const QString &feld, const QString &text);
    void cursorInFeld(const QString &feld);
    void nachEinfuegen();
    
    int aktuellerIndex() const;
    // The shown card read again (after windows that change it).
    void neuLaden();
    bool ladeIndex(int index);

    db::Connection &FDB;
    QList<int> FIDs;
    int FIndex = -1;
    QByteArray FGeladen; // the stored document as loaded or last saved
    bool FSchuelerGeladen = false;
    bool FKVZ = true;
    bool FPrint = false;
    TZeugnisLockState FLockState;
    // The grade field the cursor is in and its grade when the cursor came.
    QString FNotenfeld, FNotenfeldText;
    bool FNotenfeldZurueck = false;
    bool FNotenfeldAnstehend = false; // a check waits for the cursor to settle
    std::shared_ptr<TNotenskala> FSkala; // read at the first grade checked
    QString FLetzterOrdner;
    QString FAnfuegenOrdner;

    TZeugnisEditor *wpt1;
    QListWidget *lbxFeldliste;
    QWidget *pnFeldliste;
    QTabBar *tabHJ;
    QLabel *lbName, *lbArchiv, *imLock, *lbDurchschnittsnote, *lbTBSammlung;
    QWidget *pnDurchschnitt;
    QWidget *pnWerkzeugleiste;
    QPushButton *btPrior, *btNext, *btSIDAuswahl, *btShowFelder, *btFormularschutz;
    QPushButton *btZoom100, *btZoomSeitenbreite, *btZoomGanzeSeite;
    QPushButton *btFormular, *btZeugnisDelete, *btUebernehmen, *btImportNotensammlung, *btZeugnisdaten,
        *btTextbausteine, *btAlleZeugnisse, *btZensurenuebersicht, *btNotiz, *btHilfsfunktionen, *btPrint, *btPDF,
        *btSpeichern, *btClose;
    QMenu *pMenueText;
    QMenu *pmnuPrint;
};
