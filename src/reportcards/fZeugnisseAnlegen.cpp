/*
 * Creates the report cards of a half-year, one for each ticked pupil, and holds the window from
 * which the run is started. The window turns its entries into one set of run data, reads the
 * template file once and calls ZeugnisAnlegen pupil by pupil. That function loads the pupil into
 * the shared objects gSchueler and gZeugnis, builds the document from the template or from the
 * previous card, merges older entries, sets its own fields on top and stores the row. Failures
 * come back as a status with a text, so one bad card does not end the run unless the database
 * error would stop every later one too. The window must be prepared before it is shown, and it
 * refills its pupil list after a run.
 */
#include "reportcards/fZeugnisseAnlegen.h"

#include "reportcards/ZLZeugnisStapel.h"
#include "reportcards/fFormularAuswahl.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLDatum.h"
#include "core/ZLDialogParts.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "core/fZLDBServerLoginDaten.h"
#include "core/fZLRTFMessageWPT.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/StringGrid.h"
#include "platform/wp/Document.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchuelerDB.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "platform/ui/DateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QUuid>
#include <QVBoxLayout>

#include <array>

namespace {
// Field names in the document consist of a name and a group joined by "@". This suffix makes the
// name for the report-card group: "Schuljahr" becomes "Schuljahr@zeugnis".
const QString kZ = QStringLiteral("@zeugnis");
const QString kKeineAngelegt = QStringLiteral("Es wurden keine Zeugnisse angelegt.");

// An empty code gives an empty text at once, without a lookup, so callers can pass the result of
// code() straight in even when the pupil has fewer entries than the form has fields.
QString liste(const char *kategorie, const QString &code)
{
    return code.isEmpty() ? QString() : GetBezeichnungFromName(QLatin1String(kategorie), code);
}

// The n-th code (from 0) of a comma list; empty when there are fewer.
QString code(const QStringList &codes, int n)
{
    // Only the upper end is checked. Callers count their fields from 1 and pass i - 1, so n does
    // not go below 0.
    return n < codes.size() ? codes.at(n) : QString();
}

// Splits a comma list into trimmed codes and drops blank entries, which moves later codes forward:
// "FR, ,LA" gives FR and LA, so LA is the second code and not the third.
QStringList codes(const QString &kommaliste)
{
    QStringList out;
    for (const QString &c : kommaliste.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString t = c.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

} // namespace

// Answers one field of the form from the pupil's record. The two kinds of empty answer differ: an
// empty string means the record decides and there is nothing to print, nullopt means the record
// has no say on this field. ZeugnisAnlegen passes this function as a callback when it merges the
// carried entries.
std::optional<QString> MergeFeldAusSchuelerdaten(const TZLSchueler &s, bool formularHatEN, const QString &daten)
{
    const QString cr = QStringLiteral("\n");
    // The condition needs a value in the record as well as the field name. Without a value the
    // code runs on to the nullopt at the end instead of answering with an empty text.
    if (daten == QLatin1String("Fach_MSP") && !s.Muttersprache.isEmpty())
        return liste("HS", s.Muttersprache);
    if (daten == QLatin1String("Fach_RE") && !s.Relikurs.isEmpty())
        return liste("RE", s.Relikurs);
    if (!s.Fremdsprachen.isEmpty()) {
        QStringList l = codes(s.Fremdsprachen);
        // English has subject fields of its own in such a template.
        if (formularHatEN)
            l.removeAll(QStringLiteral("EN"));
        // This text is built by the pupil object from its own list. Taking EN out of l above
        // therefore changes the numbered fields only, not this one.
        if (daten == QLatin1String("Text_FS"))
            return s.GetFieldText(QStringLiteral("FS_BZ"), QString(), cr);
        // Fields count from 1, codes from 0. With "EN,FR" and English subject fields in the form,
        // l holds only FR: Fach_FS1 gets the name for FR, Fach_FS2 and Fach_FS3 get an empty text.
        // Without those fields Fach_FS1 is EN and Fach_FS2 is FR.
        for (int i = 1; i <= 3; ++i)
            if (daten == QStringLiteral("Fach_FS%1").arg(i))
                return liste("FS", code(l, i - 1));
    }
    // One row per group of courses: the part of the field name, the lookup category, the name of
    // the joined text and the pupil's code list. The last number says how many numbered fields are
    // answered, 4 for WPF and WF and 6 for AG. The rows point into s and are valid only during
    // this call.
    const struct {
        const char *feld, *kategorie, *bz;
        const QString *werte;
        int anzahl;
    } gruppen[] = {{"WPF", "WPF", "WPF_BZ", &s.WPF, 4}, {"WF", "WF", "WF_BZ", &s.WF, 4}, {"AG", "AG", "AG_BZ", &s.AG, 6}};
    for (const auto &g : gruppen) {
        if (g.werte->isEmpty())
            continue;
        if (daten == QStringLiteral("Text_") + QLatin1String(g.feld))
            return s.GetFieldText(QLatin1String(g.bz), QString(), cr);
        const QStringList l = codes(*g.werte);
        // A field within the range but beyond the pupil's codes gets an empty text. A number
        // beyond the range, such as Fach_WPF5, matches nothing here and ends in nullopt.
        for (int i = 1; i <= g.anzahl; ++i)
            if (daten == QStringLiteral("Fach_") + QLatin1String(g.feld) + QString::number(i))
                return liste(g.kategorie, code(l, i - 1));
    }
    return std::nullopt;
}

namespace {
// Carries a German message out of the middle of ZeugnisAnlegen. Its handler for std::exception
// turns it into the status Fehler with this text. The text is held as UTF-8, which is what
// toStdString produces.
struct Fehler : std::runtime_error {
    explicit Fehler(const QString &text) : std::runtime_error(text.toStdString()) {}
};
} // namespace

// Brings a typed date into the program's standard form. Blank input and input that cannot be read
// as a date both give an empty text, so the field on the card holds a proper date or nothing.
QString KonferenzdatumText(const QString &eingabe)
{
    if (eingabe.trimmed().isEmpty())
        return QString();
    const QDate datum = StrToDateInput(eingabe);
    return datum.isValid() ? DateToStrDef(datum) : QString();
}

// The template as read, and each of its parts as a fragment: a card's copy is
// then one insertion per part, not a second copy of the whole template first.
struct TZeugnisVorlage::Gelesen {
    wp::Document doc;
    // A part that is absent or empty has no fragment. kopieren tells the two apart by looking at
    // the source document again: it skips an absent part and creates an empty one.
    std::array<std::optional<QTextDocumentFragment>, wp::PartCount> teile;
};

// Only keeps the bytes. They are parsed when the first card asks for them, so a run that takes the
// previous cards as forms does not parse any template.
TZeugnisVorlage::TZeugnisVorlage(const QByteArray &daten) : FDaten(daten) {}

// Gelesen is a complete type only after its definition above, so the destructor that releases it
// is defined here.
TZeugnisVorlage::~TZeugnisVorlage() = default;

// Parses the template on first use and hands out the same result afterwards. The result is null
// when there are no bytes, when loading fails or when the document is empty. The pointer belongs
// to this object and is valid as long as it lives.
const TZeugnisVorlage::Gelesen *TZeugnisVorlage::gelesen() const
{
    if (!FGelesen) {
        // Set before the attempt, not after it, so that a template that cannot be read is tried
        // once. Every later card then gets the same null and the same FFehler without parsing the
        // file again.
        FGelesen = true;
        auto g = std::make_unique<Gelesen>();
        if (!FDaten.isEmpty() && wp::load(g->doc, FDaten, wp::Format::Auto, &FFehler) && !g->doc.isEmpty()) {
            for (int i = 0; i < wp::PartCount; ++i)
                if (const QTextDocument *teil = g->doc.part(wp::Part(i)); teil && !teil->isEmpty())
                    g->teile[i].emplace(teil);
            // Handed over only after a complete read, so a half-read template cannot be reached
            // from outside.
            FGelesenes = std::move(g);
        }
    }
    return FGelesenes.get();
}

// Reads from the template itself and not from a card made from it. ZeugnisAnlegen uses this to get
// back a field text that the merge has already overwritten in the copy.
std::optional<QString> TZeugnisVorlage::feldText(const QString &feld) const
{
    const Gelesen *g = gelesen();
    return g ? wp::fieldText(g->doc, feld) : std::nullopt;
}

// Fills ziel with a fresh copy of the template. Whatever ziel held before is gone in both
// outcomes: on failure it is left empty, false is returned and fehler, if given, receives the text
// of the failed load.
bool TZeugnisVorlage::kopieren(wp::Document &ziel, QString *fehler) const
{
    const Gelesen *g = gelesen();
    if (!g) {
        ziel.clear();
        if (fehler)
            *fehler = FFehler;
        return false;
    }
    // An exact copy: settings, pictures and every part with its text, formats and frame.
    const wp::Document &quelle = g->doc;
    ziel.clear();
    ziel.setPageSetup(quelle.pageSetup());
    for (auto it = quelle.variables().cbegin(); it != quelle.variables().cend(); ++it)
        ziel.setVariable(it.key(), it.value());
    for (const wp::Style &stil : quelle.styles())
        ziel.setStyle(stil);
    ziel.takePicturesFrom(quelle);
    // The parts are walked by number, and teile uses the same numbers. A part missing in the
    // source is not created in the copy.
    for (int i = 0; i < wp::PartCount; ++i) {
        const QTextDocument *von = quelle.part(wp::Part(i));
        if (!von)
            continue;
        QTextDocument *nach = ziel.ensurePart(wp::Part(i));
        // Switching undo off also drops the history of a QTextDocument, so the insertion costs no
        // undo records. After it is switched on again the copy starts with an empty history, and
        // the filling of the template cannot be undone.
        nach->setUndoRedoEnabled(false);
        if (g->teile[i])
            QTextCursor(nach).insertFragment(*g->teile[i]);
        // The inserted fragment brings text and its formats, but the settings of the root frame
        // belong to the document. They are copied separately, after the insertion.
        nach->rootFrame()->setFrameFormat(von->rootFrame()->frameFormat());
        nach->setUndoRedoEnabled(true);
        nach->setModified(false);
    }
    ziel.setModified(false);
    return true;
}

// Makes or remakes the card of one pupil and reports the outcome as a status. It works on the
// shared objects gSchueler and gZeugnis, so two calls must not overlap, and after the call they
// hold this pupil. Nothing is written before step 9, so every earlier return or exception leaves
// the stored card as it was.
TAnlegeErgebnis ZeugnisAnlegen(db::Connection &c, const TZeugnisAnlegenDaten &d, const TZeugnisVorlage &vorlage, int sid)
{
    TAnlegeErgebnis erg;
    try {
        // 1. The pupil.
        if (!LoadSchueler(sid, c) || !gSchueler || !gZeugnis)
            throw Fehler(QStringLiteral("Fehler beim Lesen der Sch\u00FClerdaten"));
        TZLSchueler &s = *gSchueler;
        // Set as early as possible, so that a later failure can be reported with the pupil's name.
        // If loading itself fails the name stays empty and btExecuteClick puts in the text from
        // its list.
        erg.Schueler = s.Vorname + QLatin1Char(' ') + s.Name;
        // The column may arrive as bytes or as text. Bytes are read as UTF-8, other values are
        // converted by QVariant, and a missing row gives an empty report.
        const QString bericht = [&] {
            const std::optional<QSqlRecord> r = c.firstRow(QStringLiteral("SELECT SchulempfehlungBericht FROM Schueler WHERE ID = :SID"),
                                                           {{QStringLiteral("SID"), sid}});
            const QVariant v = r ? r->value(0) : QVariant();
            return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        }();
        // Pupils in NI up to Stufe 4 with no language entered count as learning English. This
        // changes the loaded object only. In a form without English subject fields Fach_FS1 then
        // shows the name for EN; in a form with them EN is taken out again and Fach_FS1 stays
        // empty.
        if (d.Bundesland == QLatin1String("NI") && s.Fremdsprachen.trimmed().isEmpty() && s.Stufe <= 4)
            s.Fremdsprachen = QStringLiteral("EN");

        // 2. The report-card record.
        TZLZeugnis &z = *gZeugnis;
        // gZeugnis is shared and may still hold the card of the pupil before, so it is emptied
        // before the values of this run go in.
        z.Clear();
        z.Schuljahr = d.Schuljahr;
        z.Halbjahr = d.Halbjahr;
        z.Ausstellungsort = d.Ausstellungsort;
        z.Ausstellungsdatum = d.Ausstellungsdatum;
        z.Klasse = s.Klasse;
        z.Stufe = s.Stufe;
        z.Schulform = s.Schulform;
        z.Bundesland = d.Bundesland;
        z.SID = sid;
        z.SchuelerID = sid;

        // A locked card, or any card of a locked pupil, is never rewritten.
        TZeugnisRepository repo(c);
        // The card the pupil already has for this half-year, if there is one. It decides three
        // things: whether a lock forbids the work, where entries are carried from when no earlier
        // card is asked for, and whether step 9 updates or inserts.
        const std::optional<TZeugnisZeile> ziel = repo.findBySidSjHj(sid, d.Schuljahr, d.Halbjahr);
        if (ziel && (ziel->MLock || s.MLocked)) {
            erg.Status = TAnlegeStatus::Gesperrt;
            erg.ZID = ziel->ID;
            // The lock of the card is named first when both are set. The pupil's lock matters here
            // only if a card exists; for a pupil without one it is checked again before the
            // insert.
            erg.Meldung = ziel->MLock ? QStringLiteral("Zeugnis gesperrt") : QStringLiteral("Sch\u00FCler gesperrt");
            return erg;
        }

        // 3. The card entries are carried from.
        std::optional<TZeugnisZeile> quelle;
        // Both options look at the half-year before. With neither of them the source is the
        // existing card of this half-year, so making it anew keeps the entries already typed into
        // it.
        if (d.DatenAusVorzeugnissen || d.FormularVorhalbjahr) {
            QString vsj;
            int vhj = 0;
            VorHalbjahr(d.Schuljahr, d.Halbjahr, vsj, vhj);
            quelle = repo.findBySidSjHj(sid, vsj, vhj);
        } else {
            quelle = ziel;
        }
        // Only a card of type KVZ can give entries. Any other type counts as no source: with the
        // template the new card starts without carried entries, and with the previous card as form
        // the pupil is reported as OhneVorzeugnis.
        const bool vomVorzeugnis = quelle && quelle->Formulartyp == QLatin1String("KVZ");

        // 4-5. Its entries, the new document, and the template it really comes from.
        TFormularDaten carrier;
        wp::Document doc;
        QString formular;
        QString dateiname;
        if (d.FormularVorhalbjahr) {
            // The previous card is the form: read once, its entries taken from it.
            if (!vomVorzeugnis || !ZeugnisDokumentLaden(doc, quelle->Zeugnisdaten) || doc.isEmpty()) {
                erg.Status = TAnlegeStatus::OhneVorzeugnis;
                return erg;
            }
            ZeugnisDatenLesen(doc, carrier);
            formular = quelle->Formular;
            // The document remembers the name of the template it was made from. It is written back
            // in step 7, so the name survives when cards are taken over from one half-year to the
            // next. The column Formular serves as a substitute when the variable is empty.
            dateiname = GetRTFVariable(doc, QStringLiteral("Filename"));
            if (dateiname.isEmpty())
                dateiname = formular;
        } else {
            // Without a usable source the carrier stays as constructed, and the merge below has
            // only the pupil's record to draw on.
            if (vomVorzeugnis)
                ZeugnisDatenLesen(quelle->Zeugnisdaten, carrier);
            QString fehler;
            // Each card gets its own copy, because the fields are filled in place and the template
            // must stay unchanged for the next pupil.
            if (!vorlage.kopieren(doc, &fehler))
                throw Fehler(QStringLiteral("Das Zeugnisformular kann nicht geladen werden. ") + fehler);
            formular = QFileInfo(d.Zeugnisformular).fileName();
            dateiname = formular;
            // The own header goes in before any field is filled, so that fields inside it are
            // filled along with the others. A previous card used as form does not come this way
            // and keeps the header it has.
            if (d.Kopfart != TZeugniskopfArt::Formular && !ZeugniskopfEinsetzen(doc, d.Kopfart, d.Zeugniskopf))
                throw Fehler(QStringLiteral("Der eigene Zeugniskopf kann nicht gelesen werden."));
        }
        // Asked of the finished form, whichever branch built it, and before the merge, because the
        // callback below takes the answer by value.
        const bool formularHatEN = FieldExists(doc, QStringLiteral("Note_EN@zeugnis"));

        // 6. Fill: carried check boxes and fields, records and the creation's own answers.
        QStringList feldfehler;
        // The callback answers for fields the pupil's record decides and leaves the others to the
        // carried entries by returning nullopt. Fields that fail are collected, so the message can
        // name all of them and not just the first.
        ZeugnisDatenUebernehmen(
            doc, carrier,
            [&s, formularHatEN](const QString &daten, const QString &) { return MergeFeldAusSchuelerdaten(s, formularHatEN, daten); },
            &feldfehler);
        // One failed field stops the card before anything is stored. A card with part of its old
        // entries missing would otherwise replace the complete one.
        if (!feldfehler.isEmpty())
            throw Fehler(QStringLiteral("Fehler bei \u00DCbernahme der alten Zeugnisdaten: ") +
                         feldfehler.join(QStringLiteral(", ")));

        // 7. The fields creation sets itself.
        const QString cr = QStringLiteral("\n");
        // These assignments come after the merge on purpose: dates, class and signatures carried
        // over from an older card are replaced by those of this run.
        auto set = [&doc](const QString &feld, const QString &text) { FieldSetText(doc, feld, text); };
        set(QStringLiteral("Schulbesuchsjahr@schueler"), s.GetFieldText(QStringLiteral("Schulbesuchsjahr"), QString(), cr));
        set(QStringLiteral("Schuljahr") + kZ, d.Schuljahr);
        set(QStringLiteral("Halbjahr") + kZ, z.GetFieldText(QStringLiteral("Halbjahr"), QString(), cr));
        set(QStringLiteral("Halbjahr12") + kZ, z.GetFieldText(QStringLiteral("Halbjahr12"), QString(), cr));
        set(QStringLiteral("Klasse") + kZ, z.Klasse);
        set(QStringLiteral("Stufe") + kZ, QString::number(z.Stufe));
        set(QStringLiteral("Konferenzdatum") + kZ, KonferenzdatumText(d.Konferenzdatum));
        set(QStringLiteral("Ausstellungsort") + kZ, d.Ausstellungsort);
        set(QStringLiteral("Ausstellungsdatum") + kZ, d.Ausstellungsdatum.isValid() ? DateToStrDef(d.Ausstellungsdatum) : QString());
        set(QStringLiteral("UnterschriftSL") + kZ, d.UnterschriftSL);
        set(QStringLiteral("UnterschriftKL") + kZ, d.UnterschriftKL);
        // A date not known yet prints as a line to fill in, never as a gap in its sentence.
        const auto datumOderLinie = [](const QString &datum) {
            return datum.trimmed().isEmpty() ? QStringLiteral("__________") : datum;
        };
        set(QStringLiteral("Unterrichtsbeginn") + kZ, datumOderLinie(d.Unterrichtsbeginn));
        set(QStringLiteral("WiederbeginnUnterricht") + kZ, datumOderLinie(d.Unterrichtsbeginn));
        set(QStringLiteral("Elternsprechtag") + kZ, datumOderLinie(d.Elternsprechtag));
        // A certificate not yet decided keeps the template's line to fill in.
        const QString abschluss = s.Abschluss.isEmpty() ? QString() : GetBezeichnungFromName(QStringLiteral("ABSCHLUSS"), s.Abschluss);
        // Three cases: with a certificate name both fields are filled, AbschlussGB in capitals.
        // Without one, the template's text is put back if the form has one of the fields. When the
        // previous card is the form, the template object was built without data, feldText gives
        // nullopt, and the fields stay as the merge left them.
        if (!abschluss.isEmpty()) {
            set(QStringLiteral("Abschluss") + kZ, abschluss);
            set(QStringLiteral("AbschlussGB") + kZ, abschluss.toUpper());
        } else if (FieldExists(doc, QStringLiteral("Abschluss") + kZ) || FieldExists(doc, QStringLiteral("AbschlussGB") + kZ)) {
            // The pupil's empty value was merged in above: the template's own text comes back.
            for (const QString &feld : {QStringLiteral("Abschluss") + kZ, QStringLiteral("AbschlussGB") + kZ})
                if (const std::optional<QString> vorgabe = vorlage.feldText(feld))
                    set(feld, *vorgabe);
        }
        set(QStringLiteral("EM_SF@laufbahnempfehlung"), s.Schulempfehlung.isEmpty() ? QString() : SchulformBezeichnung(s.Schulempfehlung));
        set(QStringLiteral("Begr\u00FCndung@laufbahnempfehlung"), bericht);
        // KursFS1 fills two fields, Kurs_FS1 and Kurs_EN, because forms name the first foreign
        // language in either way. An empty course is skipped below, so a value carried over or the
        // form's own text stays in place.
        const QList<QPair<QString, QString>> kurse = {{QStringLiteral("Kurs_DE"), s.KursDE},  {QStringLiteral("Kurs_MA"), s.KursMA},
                                                      {QStringLiteral("Kurs_FS1"), s.KursFS1}, {QStringLiteral("Kurs_EN"), s.KursFS1},
                                                      {QStringLiteral("Kurs_FS2"), s.KursFS2}, {QStringLiteral("Kurs_NW"), s.KursNW}};
        for (const auto &[feld, kurs] : kurse)
            if (!kurs.isEmpty())
                set(feld + kZ, kurs);
        if (!s.Relikurs.isEmpty()) {
            set(QStringLiteral("Kurs_RE") + kZ, s.Relikurs);
            set(QStringLiteral("Fach_RE") + kZ, liste("RE", s.Relikurs));
        }
        if (!s.Muttersprache.isEmpty())
            set(QStringLiteral("Fach_MSP") + kZ, liste("HS", s.Muttersprache));
        if (!s.Profil.isEmpty()) {
            // The same name goes into two fields, since forms use one or the other.
            const QString profil = liste("PROFIL", s.Profil);
            set(QStringLiteral("Schwerpunkt@schueler"), profil);
            set(QStringLiteral("Profil_BZ@schueler"), profil);
        }
        // Read again by step 4 when a later half-year takes this card as its form.
        SetRTFVariable(doc, QStringLiteral("Filename"), dateiname);
        LernfelderEinfuegen(doc, s, d.Lernfelder);

        // 8. The grade collection of the half-year wins over carried entries.
        if (d.ImportNotensammlung)
            NotensammlungEinfuegen(c, doc, sid, d.Schuljahr, d.Halbjahr, &erg.NotenAbgelehnt);

        // 9. Store: one statement, the same row when the pupil has one.
        QString warum;
        // Turns the finished document into the bytes to be stored. It has to be the last step on
        // doc, as later changes would not reach the row. Empty bytes mean failure, with the reason
        // in warum.
        const QByteArray daten = ZeugnisDokumentDaten(doc, &warum);
        if (daten.isEmpty())
            throw Fehler(warum);
        // The values for a new row; the update below takes some of them from here. An SNR below 1
        // and an invalid issue date are stored as NULL, Geschlecht is cut to one character and the
        // form name to 80. The GUID is new on each call, also when an existing row is reused.
        db::Params p{{QStringLiteral("GUID"), QUuid::createUuid().toString().toUpper()},
                     {QStringLiteral("SID"), sid},
                     {QStringLiteral("SNR"), s.SNR >= 1 ? QVariant(QString::number(s.SNR)) : QVariant()},
                     {QStringLiteral("Name"), s.Name},
                     {QStringLiteral("Vorname"), s.Vorname},
                     {QStringLiteral("Geschlecht"), s.Geschlecht.left(1)},
                     {QStringLiteral("SJ"), z.Schuljahr},
                     {QStringLiteral("HJ"), z.Halbjahr},
                     {QStringLiteral("Klasse"), z.Klasse},
                     {QStringLiteral("Stufe"), z.Stufe},
                     {QStringLiteral("Schulform"), z.Schulform},
                     {QStringLiteral("BL"), z.Bundesland},
                     {QStringLiteral("AD"), z.Ausstellungsdatum.isValid() ? QVariant(z.Ausstellungsdatum) : QVariant()},
                     {QStringLiteral("Formular"), formular.left(80)},
                     {QStringLiteral("Typ"), QStringLiteral("KVZ")},
                     {QStringLiteral("Daten"), daten},
                     {QStringLiteral("MDruck"), false}};
        // An invalid birth date is left out instead of being written as empty. On an update the
        // column is then not named at all. The insert needs a second statement for this case,
        // because its placeholders must match the bound values.
        const bool mitGeb = s.Geburtsdatum.isValid();
        if (mitGeb)
            p.insert(QStringLiteral("Geb"), s.Geburtsdatum);
        const QString geb = mitGeb ? QStringLiteral(", Geburtsdatum = :Geb") : QString();
        if (ziel) {
            // Over the card as it was read: a save or a lock made meanwhile on another machine holds.
            db::Params kopf{{QStringLiteral("GUID"), p.value(QStringLiteral("GUID"))},
                            {QStringLiteral("SchuelerID"), sid},
                            {QStringLiteral("SchuelerNr"), p.value(QStringLiteral("SNR"))},
                            {QStringLiteral("Name"), s.Name},
                            {QStringLiteral("Vorname"), s.Vorname},
                            {QStringLiteral("Geschlecht"), p.value(QStringLiteral("Geschlecht"))},
                            {QStringLiteral("Schuljahr"), z.Schuljahr},
                            {QStringLiteral("Halbjahr"), z.Halbjahr},
                            {QStringLiteral("Klasse"), z.Klasse},
                            {QStringLiteral("Stufe"), z.Stufe},
                            {QStringLiteral("Schulform"), z.Schulform},
                            {QStringLiteral("Bundesland"), z.Bundesland},
                            {QStringLiteral("Ausstellungsdatum"), p.value(QStringLiteral("AD"))},
                            {QStringLiteral("Formular"), formular.left(80)},
                            {QStringLiteral("Formulartyp"), QStringLiteral("KVZ")},
                            {QStringLiteral("MDruck"), false}};
            if (mitGeb)
                kopf.insert(QStringLiteral("Geburtsdatum"), s.Geburtsdatum);
            // The card data read at the start go along with the new data, so the write can tell
            // whether the row has changed since. This is why ziel must not be read afresh just
            // before this call.
            const TKartenSchreibErgebnis w = ZeugnisSchreiben(c, ziel->ID, ziel->Zeugnisdaten, daten, kopf, true, ziel->SchuelerID);
            erg.ZID = ziel->ID;
            // A refused write is a result and not an exception. It is reported as Gesperrt or as
            // Geaendert with the reason given, and ZID already names the card that stays in place.
            if (!w.geschrieben()) {
                erg.Status = w.gesperrt() ? TAnlegeStatus::Gesperrt : TAnlegeStatus::Geaendert;
                erg.Meldung = w.Grund;
                return erg;
            }
        } else {
            // The pupil's row is held and his lock read again: another machine may have
            // locked or deleted him after the run read him.
            db::Transaction gehalten(c);
            // The transaction has to be open before the pupil's row is held, and it has to last
            // until the insert is committed. Otherwise the pupil could be locked or deleted
            // between check and insert. A return from here leaves without a commit, so no card is
            // stored.
            if (const TSchuelerStand stand = SchuelerHalten(c, sid); stand != TSchuelerStand::Frei) {
                erg.Status = stand == TSchuelerStand::Gesperrt ? TAnlegeStatus::Gesperrt : TAnlegeStatus::Fehler;
                erg.Meldung = stand == TSchuelerStand::Gesperrt ? QStringLiteral("Sch\u00FCler gesperrt")
                                                                : SchuelerStandText(stand);
                return erg;
            }
            if (mitGeb)
                erg.ZID = int(c.insert(QStringLiteral("INSERT INTO Zeugnisse (GUID, SchuelerID, SchuelerNr, Name, Vorname, "
                                                      "Geschlecht, Geburtsdatum, Schuljahr, Halbjahr, Klasse, Stufe, Schulform, "
                                                      "Bundesland, Ausstellungsdatum, Formular, Formulartyp, Zeugnisdaten, MDruck) "
                                                      "VALUES (:GUID, :SID, :SNR, :Name, :Vorname, :Geschlecht, :Geb, :SJ, :HJ, "
                                                      ":Klasse, :Stufe, :Schulform, :BL, :AD, :Formular, :Typ, :Daten, :MDruck)"),
                                       p));
            else
                erg.ZID = int(c.insert(QStringLiteral("INSERT INTO Zeugnisse (GUID, SchuelerID, SchuelerNr, Name, Vorname, "
                                                      "Geschlecht, Schuljahr, Halbjahr, Klasse, Stufe, Schulform, Bundesland, "
                                                      "Ausstellungsdatum, Formular, Formulartyp, Zeugnisdaten, MDruck) VALUES "
                                                      "(:GUID, :SID, :SNR, :Name, :Vorname, :Geschlecht, :SJ, :HJ, :Klasse, "
                                                      ":Stufe, :Schulform, :BL, :AD, :Formular, :Typ, :Daten, :MDruck)"),
                                       p));
            gehalten.commit();
        }
        // Reached only when the write has gone through. If the commit throws, the handlers below
        // set Fehler instead.
        erg.Status = TAnlegeStatus::Angelegt;
    } catch (const db::Error &e) {
        erg.Status = TAnlegeStatus::Fehler;
        erg.Meldung = e.message();
        // Decides whether the remaining cards would meet the same failure, as with a lost
        // connection. btExecuteClick ends its loop when this is set.
        erg.LaufEnde = LaufAbbrechen(e);
    } catch (const std::exception &e) {
        // A failure of this one card, such as an unreadable header or a failed field. LaufEnde is
        // not touched here, so the run goes on with the next pupil.
        erg.Status = TAnlegeStatus::Fehler;
        erg.Meldung = FehlerText(e);
    }
    return erg;
}

// --- the window

namespace {
// Column numbers of the pupil grid. SchuelerlisteFuellen builds its rows as lists in exactly this
// order, so a new column must be added in both places.
enum Spalte { SpHaken = 0, SpID = 1, SpText = 2, SpTyp = 3 };

// A heading for one step of the window: bold and 15 percent larger than the normal font, so 10
// point becomes 11.5. The label belongs to the parent given.
QLabel *schritt(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    l->setFont(f);
    return l;
}
} // namespace

// Builds the window and connects its signals, but reads no pupils and no stored entries.
// Vorbereiten does that and has to run before the window is used.
TfrmZeugnisseAnlegen::TfrmZeugnisseAnlegen(db::Connection &c, QWidget *parent) : QDialog(parent), FDB(c)
{
    setObjectName(QStringLiteral("frmZeugnisseAnlegen"));
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    auto *haupt = new QVBoxLayout(this);
    lbTitel = ZLTitleLabel(QString(), QStringLiteral("lbTitel"), 1.4, this);
    haupt->addWidget(lbTitel);
    auto *spalten = new QHBoxLayout;
    haupt->addLayout(spalten, 1);

    // I. Pupils
    auto *links = new QVBoxLayout;
    spalten->addLayout(links, 3);
    links->addWidget(schritt(this, QStringLiteral("I. Sch\u00FCler ausw\u00E4hlen")));
    auto *klasseZeile = new QHBoxLayout;
    klasseZeile->addWidget(new QLabel(QStringLiteral("Klasse"), this));
    cbKlassen = new QComboBox(this);
    cbKlassen->setObjectName(QStringLiteral("cbKlassen"));
    cbKlassen->setMinimumWidth(140);
    klasseZeile->addWidget(cbKlassen);
    btErweitert = new QPushButton(QStringLiteral("..."), this);
    btErweitert->setObjectName(QStringLiteral("btErweitert"));
    btErweitert->setToolTip(QStringLiteral("erweiterte Sch\u00FClerauswahl"));
    klasseZeile->addWidget(btErweitert);
    klasseZeile->addStretch(1);
    links->addLayout(klasseZeile);
    sgSchueler = ZLTickGrid(this, QStringLiteral("sgSchueler"), 4, SpHaken, SpText, 320, {SpID, SpTyp});
    ui::StringGridModel *g = sgSchueler->grid();
    // A ticked pupil who already has a card of this half-year: that card is made anew.
    g->setColorCallback([g](int row, int, bool, ui::StringGridModel::Colors &colors) {
        if (row > 0 && g->cell(row, SpHaken) == QLatin1String("1") && !g->cell(row, SpTyp).isEmpty())
            colors.background = QColor(255, 214, 153);
    });
    // With this policy Qt builds the context menu from the actions added to the grid, so no
    // handler for the menu is needed.
    sgSchueler->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *alle = new QAction(QStringLiteral("Alle Eintr\u00E4ge markieren"), sgSchueler);
    auto *keiner = new QAction(QStringLiteral("Keinen Eintrag markieren"), sgSchueler);
    sgSchueler->addAction(alle);
    sgSchueler->addAction(keiner);
    links->addWidget(sgSchueler, 1);
    const ZLTickRow auswahlZeile = ZLAddTickRow(*links, this, QStringLiteral("btAlle"), QStringLiteral("btKein"),
                                                QStringLiteral("Alle"), QStringLiteral("Kein"), 12);
    btAlle = auswahlZeile.all;
    btKein = auswahlZeile.none;
    lbAnzahl = auswahlZeile.count;

    auto *rechts = new QVBoxLayout;
    spalten->addLayout(rechts, 4);
    // II. Template
    pnFormular = new QWidget(this);
    auto *formular = new QVBoxLayout(pnFormular);
    formular->setContentsMargins(0, 0, 0, 0);
    formular->addWidget(schritt(pnFormular, QStringLiteral("II. Zeugnisformular ausw\u00E4hlen")));
    auto *formularZeile = new QHBoxLayout;
    lbFormular = new QLabel(pnFormular);
    lbFormular->setObjectName(QStringLiteral("lbFormular"));
    lbFormular->setCursor(Qt::PointingHandCursor);
    btAuswahl = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral(" Auswahl"), pnFormular);
    btAuswahl->setObjectName(QStringLiteral("btAuswahl"));
    formularZeile->addWidget(lbFormular, 1);
    formularZeile->addWidget(btAuswahl);
    formular->addLayout(formularZeile);
    // III. Header
    formular->addWidget(schritt(pnFormular, QStringLiteral("III. Zeugniskopf einf\u00FCgen")));
    auto *kopfZeile = new QHBoxLayout;
    eZeugniskopf = new QComboBox(pnFormular);
    eZeugniskopf->setObjectName(QStringLiteral("eZeugniskopf"));
    // The order of these entries carries meaning. Index 1 and index 2 are compared with fixed
    // numbers when the settings are saved, and laufDaten casts the index straight to
    // TZeugniskopfArt. Inserting or moving an entry means changing the enum and those comparisons
    // as well.
    eZeugniskopf->addItems({QStringLiteral("Standardkopf verwenden"), QStringLiteral("Eigenen Zeugniskopf einf\u00FCgen"),
                            QStringLiteral("Zeugniskopf beim Druck einf\u00FCgen")});
    btKopfBearbeiten = new QPushButton(QStringLiteral("Bearbeiten"), pnFormular);
    btKopfBearbeiten->setObjectName(QStringLiteral("btKopfBearbeiten"));
    // The editor is a callable registered elsewhere and may be missing. The button is then
    // disabled, and its handler asks again before calling it.
    btKopfBearbeiten->setEnabled(bool(ZeugniskopfEditor()));
    kopfZeile->addWidget(eZeugniskopf, 1);
    kopfZeile->addWidget(btKopfBearbeiten);
    formular->addLayout(kopfZeile);
    rechts->addWidget(pnFormular);

    // IV. Dates, signatures, options
    rechts->addWidget(schritt(this, QStringLiteral("IV.")));
    auto *form = new QFormLayout;
    eAusstellungsort = new QLineEdit(this);
    eAusstellungsort->setObjectName(QStringLiteral("eAusstellungsort"));
    eAusstellungsdatum = ui::newDateEdit(QStringLiteral("eAusstellungsdatum"), this, QDate::currentDate());
    eUnterschriftSL = new QComboBox(this);
    eUnterschriftSL->setObjectName(QStringLiteral("eUnterschriftSL"));
    eUnterschriftSL->setEditable(true);
    eUnterschriftSL->addItems({QStringLiteral("Schulleiterin"), QStringLiteral("Schulleiter"),
                               QStringLiteral("Schulleiterin oder Schulleiter"), QStringLiteral("Schulleiter/in"),
                               QStringLiteral("Schulleiter(in)"), QStringLiteral("Rektorin"), QStringLiteral("Rektor"),
                               QStringLiteral("Zweigstellenleiterin"), QStringLiteral("Zweigstellenleiter")});
    eUnterschriftKL = new QComboBox(this);
    eUnterschriftKL->setObjectName(QStringLiteral("eUnterschriftKL"));
    eUnterschriftKL->setEditable(true);
    eUnterschriftKL->addItems({QStringLiteral("Klassenlehrerin"), QStringLiteral("Klassenlehrer"),
                               QStringLiteral("Klassenlehrerin oder Klassenlehrer"), QStringLiteral("Klassenlehrer/in"),
                               QStringLiteral("Klassenlehrer(in)")});
    // Plain text fields, unlike the issue date, because these dates may be unknown and stay empty.
    // The conference date is parsed when a card is made; the other two go onto the card as typed,
    // or as a line when blank.
    eKonferenzdatum = new QLineEdit(this);
    eKonferenzdatum->setObjectName(QStringLiteral("eKonferenzdatum"));
    eUnterrichtsbeginn = new QLineEdit(this);
    eUnterrichtsbeginn->setObjectName(QStringLiteral("eUnterrichtsbeginn"));
    eElternsprechtag = new QLineEdit(this);
    eElternsprechtag->setObjectName(QStringLiteral("eElternsprechtag"));
    form->addRow(QStringLiteral("Ausstellungsort"), eAusstellungsort);
    form->addRow(QStringLiteral("Ausstellungsdatum"), eAusstellungsdatum);
    form->addRow(QStringLiteral("Unterschrift Schulleitung"), eUnterschriftSL);
    form->addRow(QStringLiteral("Unterschrift Klassenleitung"), eUnterschriftKL);
    form->addRow(QStringLiteral("Konferenzdatum"), eKonferenzdatum);
    form->addRow(QStringLiteral("Wiederbeginn des Unterrichts"), eUnterrichtsbeginn);
    form->addRow(QStringLiteral("Elternsprechtag"), eElternsprechtag);
    rechts->addLayout(form);
    cbFormularVorhalbjahr = new QCheckBox(QStringLiteral(" Zeugnisformular aus dem Vorhalbjahr \u00FCbernehmen"), this);
    cbFormularVorhalbjahr->setObjectName(QStringLiteral("cbFormularVorhalbjahr"));
    // Has no caption yet. UpdateAuswahl writes it, since it names the previous half-year.
    cbDatenAusVorzeugnissen = new QCheckBox(this);
    cbDatenAusVorzeugnissen->setObjectName(QStringLiteral("cbDatenAusVorzeugnissen"));
    cbImportNotensammlung = new QCheckBox(QStringLiteral(" Eintr\u00E4ge aus Notensammlung einf\u00FCgen"), this);
    cbImportNotensammlung->setObjectName(QStringLiteral("cbImportNotensammlung"));
    cbImportNotensammlung->setEnabled(!DatabaseSettings.NotensammlungAUS);
    rechts->addWidget(cbFormularVorhalbjahr);
    rechts->addWidget(cbDatenAusVorzeugnissen);
    rechts->addWidget(cbImportNotensammlung);
    rechts->addStretch(1);
    const TLaufFuss fuss = LaufFuss(this, rechts, haupt, QIcon::fromTheme(QStringLiteral("document-new")),
                                    QStringLiteral("Zeugnisse anlegen"), QStringLiteral("btExecute"));
    pgBar = fuss.pgBar;
    btHelp = fuss.btHelp;
    btExecute = fuss.btAusfuehren;
    btAbbrechen = fuss.btAbbrechen;
    btClose = fuss.btClose;
    // In a dialog, Enter in a text field presses an auto-default button. Switching this off keeps
    // Enter from starting a run or closing the window while someone types a date.
    for (QPushButton *b : {btHelp, btExecute, btAbbrechen, btClose, btAlle, btKein, btErweitert, btAuswahl, btKopfBearbeiten})
        b->setAutoDefault(false);

    connect(g, &ui::StringGridModel::cellEdited, this, [this] { UpdateAuswahl(); });
    connect(btAlle, &QPushButton::clicked, this, [this] { AlleAnkreuzen(true); });
    connect(btKein, &QPushButton::clicked, this, [this] { AlleAnkreuzen(false); });
    connect(alle, &QAction::triggered, this, [this] { AlleAnkreuzen(true); });
    connect(keiner, &QAction::triggered, this, [this] { AlleAnkreuzen(false); });
    // The signal activated comes only from a choice by the user, not from setCurrentIndex.
    // Vorbereiten can therefore set the class without loading the list twice, but has to load it
    // itself.
    connect(cbKlassen, &QComboBox::activated, this, [this] { SchuelerlisteFuellen(cbKlassen->currentText()); });
    // The extended selection narrows the class shown. Its criteria live only for this one call, so
    // the next refill of the list, after a class change or a run, works with the class alone.
    connect(btErweitert, &QPushButton::clicked, this, [this] {
        ListenAuswahl.Klasse = cbKlassen->currentText();
        TSchuelerAuswahlErweitert k;
        if (TfrmSchuelerAuswahlErweitert::Execute(k, this))
            SchuelerlisteFuellen(cbKlassen->currentText(), &k);
    });
    // Shared by the button for choosing a template. The header choice goes into the settings
    // before the selection window opens, so that window finds the current choice there.
    auto waehlen = [this] {
        DatabaseSettings.EigenerZeugniskopf = eZeugniskopf->currentIndex() == 1;
        DatabaseSettings.OhneZeugniskopfSpeichern = eZeugniskopf->currentIndex() == 2;
        const QString land = gSchule ? gSchule->bundesland : QString();
        // Austria and Switzerland have node names of their own; every other value is appended as
        // it is, so NI gives "Zeugnis NI".
        const QString knoten = land == QLatin1String("A")    ? QStringLiteral("Zeugnis \u00D6sterreich")
                               : land == QLatin1String("CH") ? QStringLiteral("Zeugnis Schweiz")
                                                             : QStringLiteral("Zeugnis ") + land;
        const QString pfad = ZeugnisformularAuswaehlen(this, gProg ? gProg->TemplateDir() : QString(), knoten, cbKlassen->currentText());
        // An empty path means that nothing was chosen, and the template set before stays.
        if (!pfad.isEmpty())
            SetZeugnisformular(pfad);
    };
    connect(btAuswahl, &QPushButton::clicked, this, waehlen);
    connect(btKopfBearbeiten, &QPushButton::clicked, this, [this] {
        // The password check comes last in the condition, so it is not reached when there is no
        // editor to open.
        if (!ZeugniskopfEditor() || !gProg || !gProg->CheckPWAdmin())
            return;
        DatabaseSettings.EigenerZeugniskopf = eZeugniskopf->currentIndex() == 1;
        DatabaseSettings.OhneZeugniskopfSpeichern = eZeugniskopf->currentIndex() == 2;
        ZeugniskopfEditor()(this);
    });
    // The panel holds both the template and the header choice, and neither applies when the
    // previous card is the form. Hiding the box for carried entries does not untick it, so
    // laufDaten checks for this case itself.
    connect(cbFormularVorhalbjahr, &QCheckBox::toggled, this, [this](bool an) {
        pnFormular->setVisible(!an);
        cbDatenAusVorzeugnissen->setVisible(!an);
    });
    connect(btExecute, &QPushButton::clicked, this, [this] { btExecuteClick(); });
    // Only sets a flag. The loop in btExecuteClick looks at it before starting the next card, so
    // the card in progress is finished and stored.
    connect(btAbbrechen, &QPushButton::clicked, this, [this] { FAbbrechen = true; });
    // The entries are saved first, while the fields still hold them. The accept is what lets
    // Execute return true.
    connect(btClose, &QPushButton::clicked, this, [this] {
        Schliessen();
        accept();
    });
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowRTFMessage(QStringLiteral("RFT_InfoZeugnisseAnlegen"), QStringLiteral(" Hilfe")); });
    resize(980, 680);
}

// Fills the window from the database, the school data and the settings, then loads the pupil list.
// The list comes last because it depends on the class chosen here and also sets the template.
void TfrmZeugnisseAnlegen::Vorbereiten(const QString &aKlasse)
{
    QStringList klassen;
    DistinctFieldValues(QStringLiteral("Schueler"), QStringLiteral("Klasse"), klassen,
                        QStringLiteral("<kein Leerstring>"), false);
    // The two prepends run in reverse order, so the box starts with "<Alle>", then "<M>", then the
    // classes found. "<Alle>" is thus index 0, which is used below when no class is given.
    klassen.removeAll(QStringLiteral("<AB>"));
    klassen.prepend(QStringLiteral("<M>"));
    klassen.prepend(QStringLiteral("<Alle>"));
    cbKlassen->clear();
    cbKlassen->addItems(klassen);
    // Both an empty name and "*" select the first entry. A name that is not in the box gives -1
    // from findText, which leaves no entry selected.
    if (!aKlasse.isEmpty() && aKlasse != QLatin1String("*"))
        cbKlassen->setCurrentIndex(cbKlassen->findText(aKlasse));
    else
        cbKlassen->setCurrentIndex(0);

    eZeugniskopf->setCurrentIndex(DatabaseSettings.EigenerZeugniskopf ? 1 : 0);
    // Comes after the line above, so storing without a header wins if both settings are on.
    if (DatabaseSettings.OhneZeugniskopfSpeichern)
        eZeugniskopf->setCurrentIndex(2);
    if (gSchule) {
        const TZLSchule &s = *gSchule;
        eKonferenzdatum->setText(s.DatZeugniskonferenz.isValid() ? s.DatZeugniskonferenz.toString(QStringLiteral("dd.MM.yyyy"))
                                                                 : QString());
        // Without a valid date in the school data the field keeps the current date from the
        // constructor.
        if (s.DatZeugnisausgabe.isValid())
            eAusstellungsdatum->setDate(s.DatZeugnisausgabe);
        eUnterrichtsbeginn->setText(s.Unterrichtsbeginn);
        eElternsprechtag->setText(s.Elternsprechtag);
        eAusstellungsort->setText(s.ort);
    }
    // The same default text applies in two cases: when the settings hold no entry yet and when
    // there is no settings object at all.
    const QString sl = gOptions ? gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftSL"),
                                                         QStringLiteral("Schulleiterin oder Schulleiter"))
                                : QStringLiteral("Schulleiterin oder Schulleiter");
    const QString kl = gOptions ? gOptions->ReadDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftKL"),
                                                         QStringLiteral("Klassenlehrerin oder Klassenlehrer"))
                                : QStringLiteral("Klassenlehrerin oder Klassenlehrer");
    eUnterschriftSL->setCurrentText(sl);
    eUnterschriftKL->setCurrentText(kl);
    SchuelerlisteFuellen(cbKlassen->currentText());
}

bool TfrmZeugnisseAnlegen::Execute(const QString &aKlasse)
{
    Vorbereiten(aKlasse);
    return ui::Presenter::instance().execDialog(this) == QDialog::Accepted;
}

// Loads the pupils of a class, narrowed by k if given, and returns how many are listed. It also
// sets the class's default template. The rows are gathered completely before the grid is filled,
// and after a database error the grid is empty and 0 is returned.
int TfrmZeugnisseAnlegen::SchuelerlisteFuellen(const QString &klasse, const TSchuelerAuswahlErweitert *k)
{
    ui::StringGridModel *g = sgSchueler->grid();
    g->clearDataRows();
    QStringList sql{QStringLiteral("SELECT s.ID, s.Name, s.Vorname, s.Stufe FROM Schueler s")};
    db::Params p;
    SchuelerAuswahlBedingungen(klasse, k, sql, p);
    // Has to be appended after the conditions, which extend the same statement. The ID at the end
    // gives pupils with equal names a fixed order.
    sql << QStringLiteral("ORDER BY ") + FDB.dialect().germanOrderBy(QStringLiteral("s.Name, s.Vorname, s.ID"));

    // The class's default template; unread, the template chosen stays (the list
    // below meets the same failure and says it).
    try {
        const QString vorgabe = GetZeugnisformularVorgabe(klasse);
        // The stored default is a path relative to the template folder and may use backslashes.
        // They are turned round, so "NI\Klasse3" is looked up as "NI/Klasse3" below that folder.
        const QString pfad = vorgabe.isEmpty() || !gProg ? QString() : gProg->TemplateDir() + QString(vorgabe).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A class without a default, or one whose file is missing, clears the template and the
        // window asks for one in red. This happens on each refill, so a template picked by hand is
        // replaced as well.
        SetZeugnisformular(!pfad.isEmpty() && QFileInfo(pfad).isFile() ? pfad : QString());
    } catch (const db::Error &) {
        // Silent: the list below meets the same failure and says it.
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window takes no input while it reads. This and the wait cursor are undone after the
    // handler below, so no return may be placed in between.
    setEnabled(false);
    int anzahl = 0;
    QString nichtGelesen;
    try {
        QList<QStringList> zeilen;
        {
            db::Rows q = FDB.query(sql.join(QLatin1Char('\n')), p);
            while (q.next())
                zeilen << QStringList{QString(), q.value(0).toString(),
                                      QStringLiteral("[%1]  %2, %3").arg(q.value(3).toString(), q.value(1).toString(), q.value(2).toString()),
                                      QString()};
        }
        // Asked only after the pupil query is read to its end: a server connection
        // runs one result at a time.
        for (QStringList &z : zeilen) {
            z[SpTyp] = GetZeugnisFormulartypSIDSJHJ(FDB, z.at(SpID).toInt(), gSchule ? gSchule->Schuljahr : QString(),
                                                    gSchule ? gSchule->Halbjahr : 1);
            // Pupils without a card are ticked from the start. A pupil who has one must be ticked
            // by hand, because the run would make that card anew.
            z[SpHaken] = z.at(SpTyp).isEmpty() ? QStringLiteral("1") : QStringLiteral("0");
        }
        for (const QStringList &z : zeilen) {
            const int row = g->gridRows();
            // gridRows counts the header row too, so its value is the index of the next free row:
            // 1 in an empty grid.
            g->insertGridRow(row);
            g->setRowCells(row, z);
        }
        anzahl = int(zeilen.size());
    } catch (const db::Error &e) {
        g->clearDataRows(); // no part of a list that broke off
        nichtGelesen = QStringLiteral("Die Sch\u00FCler der Klasse konnten nicht gelesen werden: ") + e.message();
        // Keeps to one message per failure. If the run has just reported the lost connection,
        // nothing is said here. Otherwise VerbindungVerlorenMelden reports a lost connection and
        // returns true, and only other errors lead to the general box.
        if (!(FVerbindungGesagt && VerbindungVerloren(e)) &&
            !VerbindungVerlorenMelden(this, e, QStringLiteral("Die Sch\u00FCler der Klasse werden nicht angezeigt.")))
            ShowMessageDialog(this, QStringLiteral("Datenbankfehler"), QStringLiteral("Daten konnten nicht richtig angelegt werden"),
                              QStringLiteral("W"), QStringLiteral("signal"));
    }
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    btExecute->setEnabled(anzahl > 0);
    UpdateAuswahl();
    // Comes after UpdateAuswahl, which writes the same label and would replace the reason with the
    // request to tick pupils.
    if (!nichtGelesen.isEmpty()) {
        // An unread class is no empty one: the window says why it lists nobody.
        lbAnzahl->setText(nichtGelesen);
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
    return anzahl;
}

// Starts at row 1 because row 0 is the header. Each comparison adds 1 or 0 to the count.
int TfrmZeugnisseAnlegen::AnzahlAusgewaehlt() const
{
    const ui::StringGridModel *g = sgSchueler->grid();
    int n = 0;
    for (int r = 1; r < g->gridRows(); ++r)
        n += g->cell(r, SpHaken) == QLatin1String("1");
    return n;
}

void TfrmZeugnisseAnlegen::AlleAnkreuzen(bool an)
{
    ZLTickAll(sgSchueler->grid(), SpHaken, an);
    UpdateAuswahl();
}

// Brings title, captions, count and the start button in line with the ticks and the current
// half-year. It has to be called after every change of the ticks or of the list.
void TfrmZeugnisseAnlegen::UpdateAuswahl()
{
    const QString sj = gSchule ? gSchule->Schuljahr : QString();
    const int hj = gSchule ? gSchule->Halbjahr : 1;
    setWindowTitle(QStringLiteral(" ") + ZLProgName());
    lbTitel->setText(QStringLiteral("Neue Zeugnisse anlegen f\u00FCr Schuljahr ") + sj + QStringLiteral("   ") +
                     QString::number(hj) + QStringLiteral(". Halbjahr"));
    // The result is kept in the members and shown in the caption of the box, so the user sees
    // which half-year the entries come from.
    VorHalbjahr(sj, hj, PrevSchuljahr, PrevHalbjahr);
    cbDatenAusVorzeugnissen->setText(QStringLiteral(" Eintr\u00E4ge aus Vorzeugnissen \u00FCbernehmen (") +
                                     QString::number(PrevHalbjahr) + QStringLiteral(". Halbjahr ") + PrevSchuljahr +
                                     QLatin1Char(')'));
    const int n = AnzahlAusgewaehlt();
    if (n > 0) {
        lbAnzahl->setText(QString::number(n) + QStringLiteral(" Sch\u00FCler ausgew\u00E4hlt"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: black;"));
    } else {
        lbAnzahl->setText(QStringLiteral("Bitte Sch\u00FCler ankreuzen"));
        lbAnzahl->setStyleSheet(QStringLiteral("color: red;"));
    }
    // No run can be started without a ticked pupil, so btExecuteClick does not check for an empty
    // selection.
    btExecute->setEnabled(n > 0);
    // The row colour depends on the tick. Repainting the whole view makes the colour follow at
    // once.
    sgSchueler->viewport()->update();
}

// Takes the path as it is; an empty one means that no template is chosen. Whether the file still
// exists is checked again when a run starts.
void TfrmZeugnisseAnlegen::SetZeugnisformular(const QString &pfad)
{
    FZeugnisformular = pfad;
    lbFormular->setText(pfad.isEmpty() ? QStringLiteral("Bitte Zeugnisformular ausw\u00E4hlen      >>>>>>")
                                       : QFileInfo(pfad).fileName());
    lbFormular->setStyleSheet(pfad.isEmpty() ? QStringLiteral("color: red;") : QStringLiteral("font-weight: bold;"));
}

// Takes a snapshot of the entries, so that all cards of a run get the same values. It reads the
// own header and the Lernfelder list from the settings and can fail with a database error, which
// btExecuteClick handles.
TZeugnisAnlegenDaten TfrmZeugnisseAnlegen::laufDaten() const
{
    TZeugnisAnlegenDaten d;
    d.Schuljahr = gSchule ? gSchule->Schuljahr : QString();
    d.Halbjahr = gSchule ? gSchule->Halbjahr : 1;
    d.Bundesland = gSchule ? gSchule->bundesland : QString();
    d.Zeugnisformular = FZeugnisformular;
    d.FormularVorhalbjahr = cbFormularVorhalbjahr->isChecked();
    // The previous card as form already brings its entries along. The box may still be ticked
    // while hidden, so it is ignored in that case.
    d.DatenAusVorzeugnissen = !d.FormularVorhalbjahr && cbDatenAusVorzeugnissen->isChecked();
    d.ImportNotensammlung = cbImportNotensammlung->isEnabled() && cbImportNotensammlung->isChecked();
    // Relies on the entries of the box standing in the order of the enum.
    d.Kopfart = TZeugniskopfArt(eZeugniskopf->currentIndex());
    // The own header is needed for both other choices and is read once here, not again for each
    // card.
    if (d.Kopfart != TZeugniskopfArt::Formular && gOptions)
        d.Zeugniskopf = gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    d.Konferenzdatum = eKonferenzdatum->text();
    d.Ausstellungsort = eAusstellungsort->text();
    d.Ausstellungsdatum = eAusstellungsdatum->date();
    d.UnterschriftSL = eUnterschriftSL->currentText();
    d.UnterschriftKL = eUnterschriftKL->currentText();
    d.Unterrichtsbeginn = eUnterrichtsbeginn->text();
    d.Elternsprechtag = eElternsprechtag->text();
    if (gOptions)
        d.Lernfelder = gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString());
    return d;
}

// Locks the window for a run and opens it again afterwards. The calls must come in pairs, since Qt
// keeps override cursors on a stack and an unmatched call would leave the wait cursor in place.
void TfrmZeugnisseAnlegen::steuerungSperren(bool gesperrt)
{
    // Only direct children of the window are switched; widgets inside them follow their parent.
    // The progress bar and the cancel button are left out, as they are the two that are needed
    // during the run.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w != pgBar && w != btAbbrechen && w->parentWidget() == this)
            w->setEnabled(!gesperrt);
    }
    pnFormular->setEnabled(!gesperrt);
    btAbbrechen->setVisible(gesperrt);
    btAbbrechen->setEnabled(true);
    pgBar->setVisible(gesperrt);
    if (gesperrt)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Runs the creation for all ticked pupils: check, question, settings, snapshot, cards, summary,
// fresh list. The list returned is empty if the run did not start, and shorter than the selection
// if it was cancelled or stopped.
QList<TAnlegeErgebnis> TfrmZeugnisseAnlegen::btExecuteClick()
{
    QList<TAnlegeErgebnis> ergebnisse;
    const bool vorhalbjahr = cbFormularVorhalbjahr->isChecked();
    // A template is needed only when the previous card is not the form. The file is checked again
    // here, as it may have gone since it was chosen.
    if (!vorhalbjahr && (FZeugnisformular.isEmpty() || !QFileInfo(FZeugnisformular).isFile())) {
        ShowMessageDialog(this, QStringLiteral("Zeugnisse anlegen"), QStringLiteral("Bitte zun\u00E4chst Zeugnisformular ausw\u00E4hlen."),
                          QStringLiteral("I"), QStringLiteral("signal"));
        return ergebnisse;
    }
    const QString sj = gSchule ? gSchule->Schuljahr : QString();
    const int hj = gSchule ? gSchule->Halbjahr : 1;
    QString inhalt = QStringLiteral("F\u00FCr alle ausgew\u00E4hlten Sch\u00FCler werden neue Zeugnisse f\u00FCr das ") +
                     QString::number(hj) + QStringLiteral(". Halbjahr ") + sj + QStringLiteral(" angelegt.<br><br>");
    if (!vorhalbjahr && cbDatenAusVorzeugnissen->isChecked())
        inhalt += QStringLiteral("Zensuren und Texte werden aus den Vorzeugnissen \u00FCbernommen, soweit dies m\u00F6glich ist.");
    // Only the answer 1, the button for creating, goes on. Nothing has been saved up to this
    // point.
    if (ShowQuestionDialog(this, QStringLiteral("Neue Zeugnisse anlegen?"), inhalt, QStringLiteral("Zeugnisse anlegen"),
                           QStringLiteral("Abbrechen")) != 1)
        return ergebnisse;

    DatabaseSettings.EigenerZeugniskopf = eZeugniskopf->currentIndex() == 1;
    DatabaseSettings.OhneZeugniskopfSpeichern = eZeugniskopf->currentIndex() == 2;
    // The signatures chosen here become the next run's; one change, and its failure is said in the closing box.
    QString nachtrag;
    if (gOptions) {
        try {
            db::Transaction t(dmData->DB()); // the settings' own connection
            gOptions->WriteDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftSL"), eUnterschriftSL->currentText());
            gOptions->WriteDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftKL"), eUnterschriftKL->currentText());
            t.commit();
        } catch (const db::Error &e) {
            // Without the server no card could be made: said once, and the run does not start.
            if (VerbindungVerlorenMelden(this, e, kKeineAngelegt))
                return ergebnisse;
            // Failing to save the signatures is no reason to give up the cards. The run goes on
            // with the texts from the window, and the note is shown at its end.
            nachtrag = QStringLiteral("Die Unterschriften wurden nicht als Vorgabe gespeichert: ") + MsgText(e.message());
        }
    }
    TZeugnisAnlegenDaten d;
    try {
        d = laufDaten();
    } catch (const db::Error &e) {
        if (VerbindungVerlorenMelden(this, e, kKeineAngelegt))
            return ergebnisse;
        // Other database errors are passed on to the caller. The controls are not locked yet at
        // this point, so nothing has to be undone.
        throw;
    }
    // Read once for the whole run, so all cards come from the same state of the file. If it cannot
    // be opened the bytes stay empty, the template object has nothing to parse, and each card
    // reports that the form cannot be loaded.
    QByteArray vorlagenText;
    if (!vorhalbjahr) {
        QFile f(d.Zeugnisformular);
        if (f.open(QIODevice::ReadOnly))
            vorlagenText = f.readAll();
    }
    const TZeugnisVorlage vorlage(vorlagenText);
    QList<int> ids;
    QStringList namen; // as the list shows them, for a pupil whose record could not be read
    const ui::StringGridModel *g = sgSchueler->grid();
    // The selection is fixed before the first card is made. ids and namen are filled together, so
    // the same index means the same pupil in both.
    for (int r = 1; r < g->gridRows(); ++r)
        if (g->cell(r, SpHaken) == QLatin1String("1")) {
            ids << g->cell(r, SpID).toInt();
            namen << g->cell(r, SpText);
        }

    FAbbrechen = false;
    pgBar->setRange(0, int(ids.size()));
    pgBar->setValue(0);
    steuerungSperren(true);
    // A failure that no further card can pass ends the run at once.
    bool laufEnde = false;
    // Both reasons to stop are checked before a card is started, so a card is made completely or
    // not begun.
    for (int i = 0; i < ids.size() && !FAbbrechen && !laufEnde; ++i) {
        ergebnisse << ZeugnisAnlegen(FDB, d, vorlage, ids.at(i));
        if (ergebnisse.last().Schueler.isEmpty())
            ergebnisse.last().Schueler = namen.at(i);
        laufEnde = ergebnisse.last().LaufEnde;
        pgBar->setValue(i + 1);
        // Lets the progress bar repaint and the click on the cancel button arrive; without this
        // the flag could not change during the loop. The other controls are locked, so no second
        // run can start from here.
        QApplication::processEvents();
    }
    // Pupils not reached: with 25 ticked and a stop after the 10th card this is 15. The card that
    // caused the stop has a result of its own and is not counted.
    const int offen = int(ids.size() - ergebnisse.size());
    steuerungSperren(false);
    if (FAbbrechen && offen > 0)
        ShowMessageDialog(this, QStringLiteral("Zeugnisse anlegen abgebrochen"),
                          QStringLiteral("F\u00FCr %1 Sch\u00FCler wurden keine Zeugnisse angelegt.").arg(offen),
                          QStringLiteral("I"));
    // After a cancel the number has just been shown in its own box, so 0 is passed and the summary
    // does not repeat it.
    zusammenfassen(ergebnisse, FAbbrechen ? 0 : offen, nachtrag);
    // A run stopped by a lost connection said so in its box: the list's read does not say it again.
    FVerbindungGesagt = laufEnde;
    // Reads the card types again, so pupils who now have a card lose their tick and a second click
    // does not make their cards anew.
    SchuelerlisteFuellen(cbKlassen->currentText());
    FVerbindungGesagt = false;
    return ergebnisse;
}

// Sorts the results by status and shows them in one box. offen counts the pupils left over after a
// stop by an error, and nachtrag is a note from before the run.
void TfrmZeugnisseAnlegen::zusammenfassen(const QList<TAnlegeErgebnis> &ergebnisse, int offen, const QString &nachtrag)
{
    const QString sj = gSchule ? gSchule->Schuljahr : QString();
    const int hj = gSchule ? gSchule->Halbjahr : 1;
    int angelegt = 0;
    QStringList gesperrt, ohne, geaendert, fehler, noten;
    for (const TAnlegeErgebnis &e : ergebnisse) {
        // Rejected marks are collected apart from the status, because a card can be created
        // although some marks were not taken over.
        for (const QString &n : e.NotenAbgelehnt)
            noten << MsgText(n);
        switch (e.Status) {
        case TAnlegeStatus::Angelegt: ++angelegt; break;
        case TAnlegeStatus::Gesperrt: gesperrt << MsgText(e.Schueler) + QStringLiteral(" (") + e.Meldung + QLatin1Char(')'); break;
        case TAnlegeStatus::OhneVorzeugnis: ohne << MsgText(e.Schueler); break;
        case TAnlegeStatus::Geaendert: geaendert << MsgText(e.Schueler) + QStringLiteral(": ") + MsgText(e.Meldung); break;
        case TAnlegeStatus::Fehler: fehler << MsgText(e.Schueler) + QStringLiteral(": ") + MsgText(e.Meldung); break;
        }
    }
    // The short message appears only if there is nothing at all to list. Otherwise a text is put
    // together with one block for each group that is not empty.
    if (gesperrt.isEmpty() && ohne.isEmpty() && geaendert.isEmpty() && fehler.isEmpty() && noten.isEmpty() && offen == 0 &&
        nachtrag.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Neue Zeugnisse angelegt"),
                          QStringLiteral("F\u00FCr alle ausgew\u00E4hlten Sch\u00FCler wurden neue Zeugnisse f\u00FCr das ") +
                              QString::number(hj) + QStringLiteral(". Halbjahr ") + sj + QStringLiteral(" angelegt") +
                              QStringLiteral(" und k\u00F6nnen jetzt im Zeugnisfenster oder in der Zensurentabelle ausgef\u00FCllt werden."),
                          QStringLiteral("I"), QStringLiteral("signal"));
        return;
    }
    QString text = QStringLiteral("Angelegt: %1 Zeugnisse f\u00FCr das %2. Halbjahr %3.").arg(angelegt).arg(hj).arg(sj);
    if (!gesperrt.isEmpty())
        text += QStringLiteral("<br><br><b>Gesperrt, nicht ge\u00E4ndert (%1):</b><br>").arg(gesperrt.size()) + gesperrt.join(QStringLiteral("<br>"));
    if (!ohne.isEmpty())
        text += QStringLiteral("<br><br><b>Kein Zeugnis im Vorhalbjahr (%1):</b><br>").arg(ohne.size()) + ohne.join(QStringLiteral("<br>"));
    if (!geaendert.isEmpty())
        text += QStringLiteral("<br><br><b>Nicht neu angelegt, das vorhandene Zeugnis bleibt (%1):</b><br>").arg(geaendert.size()) +
                geaendert.join(QStringLiteral("<br>"));
    if (!fehler.isEmpty())
        text += QStringLiteral("<br><br><b>Fehler (%1):</b><br>").arg(fehler.size()) + fehler.join(QStringLiteral("<br>"));
    if (!noten.isEmpty())
        text += QStringLiteral("<br><br><b>Nicht aus der Notensammlung \u00FCbernommen (%1):</b><br>").arg(noten.size()) +
                noten.join(QStringLiteral("<br>"));
    if (offen > 0)
        text += QStringLiteral("<br><br><b>Nach diesem Fehler angehalten; f\u00FCr %1 weitere Sch\u00FCler wurden keine "
                               "Zeugnisse angelegt.</b>")
                    .arg(offen);
    if (!nachtrag.isEmpty())
        text += QStringLiteral("<br><br>") + nachtrag;
    // Locked pupils and pupils without an earlier card do not count as incomplete, since leaving
    // them out is the rule. With 20 cards made and 2 pupils locked the box lists the two but keeps
    // the title for success and the kind "I". Rejected marks alone get a title of their own and
    // the kind "W".
    const bool vollstaendig = fehler.isEmpty() && geaendert.isEmpty() && offen == 0 && nachtrag.isEmpty();
    const QString titel = !vollstaendig      ? QStringLiteral("Nicht alle Zeugnisse angelegt")
                          : !noten.isEmpty() ? QStringLiteral("Nicht alle Noten wurden \u00FCbernommen")
                                             : QStringLiteral("Neue Zeugnisse angelegt");
    ShowMessageDialog(this, titel, text, vollstaendig && noten.isEmpty() ? QStringLiteral("I") : QStringLiteral("W"),
                      QStringLiteral("signal"));
}

// Keeps the entries of the window for later. The school object is changed in memory here, while
// the signatures go into the settings.
void TfrmZeugnisseAnlegen::Schliessen()
{
    DatabaseSettings.EigenerZeugniskopf = eZeugniskopf->currentIndex() == 1;
    DatabaseSettings.OhneZeugniskopfSpeichern = eZeugniskopf->currentIndex() == 2;
    if (gSchule) {
        TZLSchule &s = *gSchule;
        s.LeitungUnterschrift = eUnterschriftSL->currentText();
        // The dates only fill gaps: a valid date already in the school data is not replaced by the
        // one typed for this run.
        if (!s.DatZeugnisausgabe.isValid() && eAusstellungsdatum->date().isValid())
            s.DatZeugnisausgabe = eAusstellungsdatum->date();
        if (!s.DatZeugniskonferenz.isValid() && !eKonferenzdatum->text().trimmed().isEmpty()) {
            const QDate k = StrToDateInput(eKonferenzdatum->text());
            // Text that cannot be read as a date is dropped, and the school's date stays invalid.
            if (k.isValid())
                s.DatZeugniskonferenz = k;
        }
    }
    if (gOptions) {
        // A run saves these as well. They are written here too, so a choice made without starting
        // a run, or after one, becomes the next default.
        gOptions->WriteDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftSL"), eUnterschriftSL->currentText());
        gOptions->WriteDBString(QStringLiteral("ZEUGNIS"), QStringLiteral("UnterschriftKL"), eUnterschriftKL->currentText());
    }
}
