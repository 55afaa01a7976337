#pragma once
// New report cards for the ticked pupils of a class, in the school's current
// school year and half-year: the window "Neue Zeugnisse für ausgewählte Schüler
// anlegen" and the pipeline that makes and stores one card.

#include "records/fSchuelerAuswahlErweitert.h"
#include "reportcards/ZLZeugnisDokument.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZLSchueler;

// What one run of creation uses for every card.
struct TZeugnisAnlegenDaten {
    QString Schuljahr;
    int Halbjahr = 1;
    QString Bundesland;
    QString Zeugnisformular; // full path of the template
    bool FormularVorhalbjahr = false;
    bool DatenAusVorzeugnissen = false;
    bool ImportNotensammlung = false;
    TZeugniskopfArt Kopfart = TZeugniskopfArt::Formular;
    QString Zeugniskopf; // the school's own header (a stored document text)
    QString Konferenzdatum; // as typed
    QString Ausstellungsort;
    QDate Ausstellungsdatum;
    QString UnterschriftSL, UnterschriftKL, Unterrichtsbeginn, Elternsprechtag;
    QString Lernfelder; // the learning-field list of the settings
};

// Geaendert: the existing card was saved or deleted on another machine after it was read; left as it is.
enum class TAnlegeStatus { Angelegt, Gesperrt, OhneVorzeugnis, Geaendert, Fehler };
struct TAnlegeErgebnis {
    TAnlegeStatus Status = TAnlegeStatus::Fehler;
    int ZID = 0;
    QString Schueler; // "Vorname Name"
    QString Meldung;  // what went wrong
    QStringList NotenAbgelehnt; // grades of the collection the scale does not know, left out of the card
    bool LaufEnde = false;      // a failure no further card can pass (server gone, disk full): the run stops
};

// The template of a creation run, from its stored text (empty when the previous
// half-year's card is the form). It is read once, when the first card needs it;
// every card starts from a copy. A run keeps one for all its cards; a bare text
// converts, and then that card alone reads it.
class TZeugnisVorlage {
public:
    TZeugnisVorlage(const QByteArray &daten); // NOLINT: converts on purpose
    ~TZeugnisVorlage();
    TZeugnisVorlage(const TZeugnisVorlage &) = delete;
    TZeugnisVorlage &operator=(const TZeugnisVorlage &) = delete;

    // Puts a copy of the template into `doc`; false (and why) when it cannot be read.
    bool kopieren(wp::Document &doc, QString *fehler) const;
    // The template's own text of the first field of that name; nullopt when the
    // template has none or cannot be read.
    std::optional<QString> feldText(const QString &feld) const;

private:
    struct Gelesen;
    const Gelesen *gelesen() const; // the template, read at the first need
    QByteArray FDaten;
    mutable std::unique_ptr<Gelesen> FGelesenes;
    mutable bool FGelesen = false;
    mutable QString FFehler;
};

// Makes and stores the report card of one pupil. The template is handed in once
// per run. Leaves gSchueler and gZeugnis on that pupil. db::Error never escapes.
TAnlegeErgebnis ZeugnisAnlegen(db::Connection &c, const TZeugnisAnlegenDaten &daten, const TZeugnisVorlage &vorlage,
                               int sid);

// Creation's own answer for a "zeugnis" field from the pupil's data: subject
// names of languages, electives and study groups and their group texts;
// nullopt for any other data name. English leaves the language list when the
// template has grade fields of its own for it.
std::optional<QString> MergeFeldAusSchuelerdaten(const TZLSchueler &s, bool formularHatEN, const QString &daten);

// The conference date as typed, in the program's date format; empty when it is none.
QString KonferenzdatumText(const QString &eingabe);

class TfrmZeugnisseAnlegen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZeugnisseAnlegen(db::Connection &c, QWidget *parent = nullptr);

    // Shows the window for a class ("" or "*": the first entry). True when it was
    // closed with "Schließen"; only then the closing steps run.
    bool Execute(const QString &aKlasse);
    // Opening without showing (tests): lists, defaults, the pupils of the class.
    void Vorbereiten(const QString &aKlasse);

    // The pupils of the class and criteria; the number listed.
    int SchuelerlisteFuellen(const QString &klasse, const TSchuelerAuswahlErweitert *kriterien = nullptr);
    void UpdateAuswahl();
    int AnzahlAusgewaehlt() const;
    void AlleAnkreuzen(bool an);
    // The template the cards are made from (full path); the file name is shown.
    void SetZeugnisformular(const QString &pfad);
    QString Zeugnisformular() const { return FZeugnisformular; }
    // "Zeugnisse anlegen": asks, then creates the card of every ticked pupil.
    // The results of the run, in order.
    QList<TAnlegeErgebnis> btExecuteClick();
    // The closing steps of "Schließen".
    void Schliessen();

    QString PrevSchuljahr;
    int PrevHalbjahr = 2;

private:
    TZeugnisAnlegenDaten laufDaten() const;
    // The closing box: what was made, what not and why; offen pupils were not reached,
    // nachtrag is said after the lists.
    void zusammenfassen(const QList<TAnlegeErgebnis> &ergebnisse, int offen, const QString &nachtrag);
    void steuerungSperren(bool gesperrt);

    db::Connection &FDB;
    QString FZeugnisformular;
    bool FAbbrechen = false;
    bool FVerbindungGesagt = false; // a lost connection the run's closing box said
    QComboBox *cbKlassen;
    QPushButton *btErweitert, *btAlle, *btKein;
    ui::StringGrid *sgSchueler;
    QLabel *lbTitel, *lbAnzahl, *lbFormular;
    QPushButton *btAuswahl;
    QCheckBox *cbFormularVorhalbjahr, *cbDatenAusVorzeugnissen, *cbImportNotensammlung;
    QComboBox *eZeugniskopf;
    QPushButton *btKopfBearbeiten;
    QLineEdit *eAusstellungsort, *eKonferenzdatum, *eUnterrichtsbeginn, *eElternsprechtag;
    QDateEdit *eAusstellungsdatum;
    QComboBox *eUnterschriftSL, *eUnterschriftKL;
    QPushButton *btExecute, *btClose, *btAbbrechen, *btHelp;
    QProgressBar *pgBar;
    QWidget *pnFormular;
};
