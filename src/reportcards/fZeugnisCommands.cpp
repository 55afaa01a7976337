// The report-card window's commands on the whole card: an entry into all the
// class's cards, deleting and taking over entries, the card made anew from a
// template, the grade collection, and a document file appended.

#include "reportcards/fZeugnis.h"
#include "records/ZLSchuelerDB.h"
#include "reportcards/ZLZeugnisEditor.h"

#include "core/Data.h"
#include "core/DataRecords.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/Formulardaten.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLSchuleHelpers.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "reportcards/fEintragAlleText.h"
#include "reportcards/fFormularAuswahl.h"
#include "reportcards/fTBSelectZeugnis.h"
#include "reportcards/fZeugnisDialoge.h"
#include "reportcards/fZeugnisseAnlegen.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTextCursor>

// Each command here follows the same path: it tests lock state and preconditions, collects its
// input from a dialog, the database or a file, and only then touches the editor's document.
// Commands that change the stored cards elsewhere save first through CheckSave and read the card
// again through neuLaden. The others write fields straight into the open document and mark it
// modified, so their result is stored with the next save. They share FSID, FBereich, the list
// lbxFeldliste and the global card gZeugnis, whose header data FormularNeuAnlegen rewrites. Field
// names carry the suffix kZeugnis in the document but not in the list or in a TFormularDaten.
bool TfrmZeugnis::EintragAlleZeugnisse()
{
    // CheckSave stands last, so the save prompt appears only when the command can run. It has to
    // succeed, because the reload below replaces whatever the editor holds.
    if (FEinzelzeugnis || !gZeugnis || !CheckSave())
        return false;
    TfrmEintragAlleText dialog(FDB, this);
    if (!FBereich.isEmpty())
        dialog.SetFeldname(FBereich);
    // The card's own fields and remark bookmarks join the choice of fields.
    QStringList namen;
    for (int i = 0; i < lbxFeldliste->count(); ++i)
        namen << lbxFeldliste->item(i)->text();
    // Only bookmarks that begin with "A_" join, and a name already in the field list is not
    // offered twice.
    for (const QString &marke : wp::bookmarkNames(wpt1->wpDocument()))
        if (marke.startsWith(QLatin1String("A_")) && !namen.contains(marke))
            namen << marke;
    dialog.FeldnamenHinzufuegen(namen);
    if (!dialog.Execute(gZeugnis->Klasse, false))
        return false;
    neuLaden();
    return true;
}

// Does nothing for a single card, without a pupil or when the service is unset. Unsaved edits are
// settled before the overview opens, since the card is loaded again afterwards whether or not
// grades were changed.
void TfrmZeugnis::Zensurenuebersicht()
{
    if (FEinzelzeugnis || FSID < 0 || !services().Zensurenuebersicht || !CheckSave())
        return;
    services().Zensurenuebersicht(this, FSID);
    // Grades changed in the overview show in the card.
    neuLaden();
}

// Loads the card FZID again and keeps the current field name FBereich across it. A load error is
// shown as a message and goes no further, so callers carry on as after a successful reload.
void TfrmZeugnis::neuLaden()
{
    const QString bereich = FBereich;
    try {
        LoadZeugnis(FZID, true);
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler beim Laden von Zeugnis ") + QString::number(FSuchZID),
                          MsgText(FehlerText(e)), QStringLiteral("W"));
    }
    // Put back after a failed load too, because the exception ends in the handler above.
    FBereich = bereich;
}

// auswahl 0 empties the field at the cursor, 1 all listed fields and the check-box tables, 2 the
// grades, 3 the texts, 4 the check-box tables alone. A negative value, as from a cancelled choice,
// changes nothing.
void TfrmZeugnis::ZeugnisDatenLoeschen(int auswahl)
{
    if (FLocked || auswahl < 0)
        return;
    wp::Document &doc = wpt1->wpDocument();
    QTextCursor block(wpt1->document());
    // The edit block joins all the field changes into one undo step. It must be ended on every way
    // out.
    block.beginEditBlock();
    if (auswahl == 0) {
        // feldAmCursor gives the full document name, so no suffix is added here, unlike in the
        // loop below.
        const QString feld = wpt1->feldAmCursor();
        if (!feld.isEmpty())
            FieldSetText(doc, feld, QString());
    } else {
        // The bound auswahl < 4 skips the whole list when only check boxes are to be cleared. For
        // choice 2 a listed "Note_EN" matches and is emptied as "Note_EN" plus kZeugnis, while a
        // "Text_" entry stays.
        for (int i = 0; i < lbxFeldliste->count() && auswahl < 4; ++i) {
            const QString key = lbxFeldliste->item(i)->text();
            if (auswahl == 1 || (auswahl == 2 && key.contains(QLatin1String("Note_"))) ||
                (auswahl == 3 && key.contains(QLatin1String("Text_"))))
                FieldSetText(doc, key + kZeugnis, QString());
        }
        if (auswahl == 1 || auswahl == 4)
            TabellenAnkreuzfelderSetzen(doc, false);
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
}

// Works in two stages: the earlier card is read completely into carrier, then the open card is
// written. A missing card or a read error therefore returns before the open document has changed.
// True means that an earlier card was found, even if it had nothing to give.
bool TfrmZeugnis::VorzeugnisUebernehmen(const QString &schuljahr, int halbjahr, int auswahl)
{
    if (FLocked || auswahl < 0)
        return false;
    TFormularDaten carrier;
    try {
        // Only the first row found for pupil, school year and half-year is used.
        db::Rows q = FDB.query(QStringLiteral("SELECT * FROM Zeugnisse WHERE SchuelerID=:SID AND Schuljahr=:Schuljahr "
                                               "AND Halbjahr=:Halbjahr"),
                                {{QStringLiteral("SID"), FSID},
                                 {QStringLiteral("Schuljahr"), schuljahr},
                                 {QStringLiteral("Halbjahr"), halbjahr}});
        if (!q.next()) {
            ShowMessageDialog(this, QStringLiteral("Daten\u00FCbernahme aus Vorhalbjahr nicht m\u00F6glich"),
                              QStringLiteral("Es k\u00F6nnen keine Zensuren- und Texte aus dem %1. Halbjahr %2 "
                                             "\u00FCbernommen werden, da kein entsprechendes Zeugnis in der Datenbank "
                                             "vorhanden ist.")
                                  .arg(halbjahr)
                                  .arg(MsgText(schuljahr)),
                              QStringLiteral("I"));
            return false;
        }
        wp::Document frueher;
        // Only the form type "KVZ", in either case, is loaded. For another type frueher stays
        // empty, and so does carrier.
        if (q.value(QStringLiteral("Formulartyp")).toString().toUpper() == QLatin1String("KVZ"))
            ZeugnisDokumentLaden(frueher, q.value(QStringLiteral("Zeugnisdaten")).toByteArray());
        if (!frueher.isEmpty())
            ZeugnisDatenLesen(frueher, carrier);
    } catch (const std::exception &e) {
        ShowMessageDialog(this, QStringLiteral("Fehler bei Daten\u00FCbernahme"), MsgText(FehlerText(e)),
                          QStringLiteral("W"));
        return false;
    }
    wp::Document &doc = wpt1->wpDocument();
    // Sorts entry names for choices 1 to 3. Subject and course names count as grades, so choice 2
    // brings "Fach_" and "Kurs_" along with "Note_". Choice 4 matches no name here and leaves just
    // the check-box tables.
    auto passt = [auswahl](const QString &key) {
        const bool note = key.startsWith(QLatin1String("Note_")) || key.startsWith(QLatin1String("Fach_")) ||
                          key.startsWith(QLatin1String("Kurs_"));
        const bool text = key.startsWith(QLatin1String("Text_"));
        return (auswahl == 1 && (note || text)) || (auswahl == 2 && note) || (auswahl == 3 && text);
    };
    QTextCursor block(wpt1->document());
    block.beginEditBlock();
    if (auswahl == 0) {
        // The field at the cursor takes the earlier entry, also an empty one; a
        // field the earlier card does not have keeps what it holds.
        const QString feld = wpt1->feldAmCursor();
        // Carrier names have no suffix, so the part before the "@" is compared: "Note_EN@zeugnis"
        // at the cursor looks for "Note_EN". The write still uses the full name in feld.
        const QString key = feld.section(QLatin1Char('@'), 0, 0);
        for (const TFormularDatenfeld &e : carrier.Items) {
            if (!feld.isEmpty() && e.Name == key) {
                FieldSetText(doc, feld, e.Data);
                break;
            }
        }
    } else {
        if (auswahl == 1 || auswahl == 4)
            AnkreuzTabellenSchreiben(doc, carrier);
        // Empty earlier entries are skipped, so a group takeover does not wipe what the open card
        // already holds. This differs from the single field above.
        for (const TFormularDatenfeld &e : carrier.Items)
            if (passt(e.Name) && !e.Data.isEmpty())
                FieldSetText(doc, e.Name + kZeugnis, e.Data);
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QString());
    return true;
}

namespace {
// Name of the template group that the form chooser gets. "A" and "CH" are written out as country
// names, other values of bundesland are appended as they are.
QString zeugnisKnoten()
{
    const QString land = gSchule ? gSchule->bundesland : QString();
    if (land == QLatin1String("A"))
        return QStringLiteral("Zeugnis \u00D6sterreich");
    if (land == QLatin1String("CH"))
        return QStringLiteral("Zeugnis Schweiz");
    return QStringLiteral("Zeugnis ") + land;
}

// Accepts only a real calendar date with two-digit day and month: "01.02.2025" passes, while
// "1.2.2025", "31.02.2025" and an empty text do not. Surrounding blanks are ignored.
bool istDatum(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy")).isValid();
}
} // namespace

// Looks for the card's form name in the template folder of the school's state and returns its
// resolved path. An empty result makes FormularNeu fall back to the chooser.
QString TfrmZeugnis::AltesFormular() const
{
    const QString name = gZeugnis ? gZeugnis->Formular.trimmed() : QString();
    // The name comes from the row (exchange files can set it): a plain file name only.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name == QLatin1String(".") || !gProg)
        return {};
    const QDir ordner(gProg->TemplateDir() + QStringLiteral("/Zeugnis ") + (gSchule ? gSchule->bundesland : QString()));
    const QFileInfo datei(ordner.filePath(name));
    if (!datei.isFile())
        return {};
    // Both paths are resolved, so links and relative parts no longer count in the comparison. The
    // added slash keeps a folder that merely begins with the same name from matching. An empty
    // basis must be ruled out first, because then the prefix would be just "/" and fit any
    // absolute path.
    const QString echt = datei.canonicalFilePath();
    const QString basis = ordner.canonicalPath();
    return !basis.isEmpty() && echt.startsWith(basis + QLatin1Char('/')) ? echt : QString();
}

// Asks how to renew the form, finds the template and leaves the work to FormularNeuAnlegen. It
// tests the archive lock and the read-only state rather than FLocked.
bool TfrmZeugnis::FormularNeu()
{
    if (FLockState.ArchivOderGesperrt || (gProg && gProg->ReadOnly))
        return false;
    const TZLZeugnis &z = *gZeugnis;
    // An empty form status means there is no old card to carry entries over from, so the user is
    // sent to repair instead.
    if (FFormularStatus == TFormularStatus::fls_Leer) {
        ShowMessageDialog(this, QStringLiteral("Zeugnis fehlerhaft (ZL2)"),
                          QStringLiteral("Das Zeugnis f\u00FCr ") + MsgText(z.Vorname + QLatin1Char(' ') + z.Name) +
                              QStringLiteral(" ist besch\u00E4digt oder nicht vorhanden.<br><br>Bitte f\u00FChren Sie die im "
                                             "Programm eingebaute Datenbank-Reparaturfunktion \"Datei>Datensicherung>"
                                             "Reparieren\" aus und legen Sie danach das Zeugnis \u00FCber \"Zeugnisse>Neu\" "
                                             "neu an."),
                          QStringLiteral("W"));
        return false;
    }
    const int wahl = ShowChoiceDialog(
        this, QStringLiteral("Zeugnisformular neu anlegen"),
        QStringLiteral("<B>F\u00FCr ") + MsgText(z.Vorname + QLatin1Char(' ') + z.Name) +
            QStringLiteral(" existiert bereits ein Zeugnis f\u00FCr das aktuelle Halbjahr. M\u00F6chten Sie dieses neu "
                           "anlegen?</B><BR><BR>Das alte Zeugnis wird gel\u00F6scht und ein neues Zeugnis mit dem neuen "
                           "Formular angelegt.<BR><BR>Inhalte von Noten-, Text- und Ankreuzfeldern, die sowohl im alten als "
                           "auch im neuen Formular vorhanden sind, werden \u00FCbernommen, alle anderen Eintragungen gehen "
                           "verloren.<BR><BR>Altes Formular:<br>") +
            MsgText(z.Formular),
        QStringLiteral("Neues Zeugnisformular ausw\u00E4hlen|Altes Formular neu anlegen|Abbrechen"));
    QString vorlage;
    if (wahl == 2)
        vorlage = AltesFormular();
    // Choice 2 also gets here when the old form is no longer in its folder. Any other answer
    // leaves vorlage empty and ends the command below.
    if ((wahl == 1 || wahl == 2) && vorlage.isEmpty())
        vorlage = ZeugnisformularAuswaehlen(this, gProg ? gProg->TemplateDir() : QString(), zeugnisKnoten(), QString());
    if (vorlage.isEmpty())
        return false;
    return FormularNeuAnlegen(vorlage);
}

// Builds the new card in the separate document neu and puts it into the editor at the very end.
// The template is checked and read before gZeugnis is changed, so an unusable file leaves card and
// header data alone.
bool TfrmZeugnis::FormularNeuAnlegen(const QString &vorlage)
{
    if (!QFileInfo(vorlage).isFile()) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Die ausgew\u00E4hlte Formulardatei wurde in der Formularsammlung nicht gefunden. "
                                         "Kontrollieren Sie den Dateinamen oder w\u00E4hlen Sie ein anderes Formular "
                                         "aus.<br><br>Formulardatei:<br><br>") +
                              MsgText(vorlage),
                          QStringLiteral("W"));
        return false;
    }
    wp::Document neu;
    QString fehler;
    if (!wp::loadFile(neu, vorlage, wp::Format::Auto, &fehler) || neu.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Das Zeugnisformular kann nicht gelesen werden:<br><br>") + MsgText(vorlage) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    // gSchueler has to be filled for this pupil before the reference is taken; class, school form
    // and level come from it.
    LoadSchueler(FSID, FDB);
    const TZLSchueler &s = *gSchueler;
    TZLZeugnis &z = *gZeugnis;
    // The school's current values come first as defaults. Dates, place and similar entries found
    // on the old card replace them further down, but school year, half-year and state stay the
    // school's.
    if (gSchule) {
        z.Schuljahr = gSchule->Schuljahr;
        z.Halbjahr = gSchule->Halbjahr;
        z.Bundesland = gSchule->bundesland;
        z.Konferenzdatum = gSchule->DatZeugniskonferenz;
        z.Ausstellungsdatum = gSchule->DatZeugnisausgabe;
        z.Ausstellungsort = gSchule->ort;
        z.Unterrichtsbeginn = gSchule->Unterrichtsbeginn;
        z.Elternsprechtag = gSchule->Elternsprechtag;
    }
    z.Klasse = s.Klasse;
    z.Schulform = s.Schulform;
    z.Stufe = s.Stufe;
    z.Formular = QFileInfo(vorlage).fileName();

    // What the old card holds: grades, texts, check-box tables and the header entries.
    const wp::Document &alt = wpt1->wpDocument();
    TFormularDaten gelesen, carrier;
    {
        // The entries are read from a copy made by saving and loading, so reading leaves the
        // editor's document untouched.
        wp::Document kopie;
        wp::load(kopie, wp::save(alt), wp::Format::Native);
        ZeugnisDatenLesen(kopie, gelesen);
    }
    // Beginnings of the names that carry over. A name such as "Note_EN" passes, whereas
    // "Ausstellungsort" is left out here and goes through the header data below.
    static const char *const mitnehmen[] = {"Note_", "Text_", "Fach_", "Kurs_", "FTG", "FST", "VSP",
                                            "Versetzungsvermerk", "AKTB_"};
    for (const TFormularDatenfeld &e : gelesen.Items)
        for (const char *p : mitnehmen)
            if (e.Name.startsWith(QLatin1String(p))) {
                carrier.Items.push_back(e);
                break;
            }
    // A field that is missing and one that is blank both give an empty text, so either way the
    // default in z stays. alt refers to the editor's own document, so these reads must come before
    // loadData replaces it.
    auto altText = [&alt](const char *key) {
        return wp::fieldText(alt, QLatin1String(key) + kZeugnis).value_or(QString()).trimmed();
    };
    // Only a full valid date overrides the school's. An entry such as "Februar 2025" fails
    // istDatum and the school's date remains.
    if (istDatum(altText("Konferenzdatum")))
        z.Konferenzdatum = QDate::fromString(altText("Konferenzdatum"), QStringLiteral("dd.MM.yyyy"));
    if (istDatum(altText("Ausstellungsdatum")))
        z.Ausstellungsdatum = QDate::fromString(altText("Ausstellungsdatum"), QStringLiteral("dd.MM.yyyy"));
    // Pairs each header field with its target in z. The two signature names get no default from
    // the school above, so with an empty field they keep what gZeugnis already had.
    const std::pair<const char *, QString *> kopf[] = {{"Ausstellungsort", &z.Ausstellungsort},
                                                       {"UnterschriftKL", &z.UnterschriftKL},
                                                       {"UnterschriftSL", &z.UnterschriftSL},
                                                       {"Unterrichtsbeginn", &z.Unterrichtsbeginn},
                                                       {"Elternsprechtag", &z.Elternsprechtag}};
    for (const auto &[key, ziel] : kopf)
        if (!altText(key).isEmpty())
            *ziel = altText(key);

    // Read from the template, not the old card: it tells the merge below whether the new form has
    // this grade field.
    const bool hatEN = wp::fieldExists(neu, QStringLiteral("Note_EN@zeugnis"));
    // Storing without a header takes precedence over the school's own one. If neither case
    // applies, the header in the template is left as it is.
    if (DatabaseSettings.OhneZeugniskopfSpeichern)
        ZeugniskopfEinsetzen(neu, TZeugniskopfArt::BeimDruck);
    else if (DatabaseSettings.EigenerZeugniskopf && !FZeugniskopf.isEmpty())
        ZeugniskopfEinsetzen(neu, TZeugniskopfArt::Eigener, FZeugniskopf);
    neu.setVariable(QStringLiteral("Filename"), z.Formular);
    z.ZeugnisArt = neu.variable(QStringLiteral("ZGA"));
    // Old entries come from carrier; the callback answers a merge field by its name from the
    // pupil's data. It holds s by reference and is used only during this call.
    ZeugnisDatenUebernehmen(neu, carrier, [&s, hatEN](const QString &daten, const QString &) {
        return MergeFeldAusSchuelerdaten(s, hatEN, daten);
    });
    // The leaving qualification is written from the pupil's record, since it is not among the
    // names carried over. The "GB" field gets the same text in capitals.
    const QString abschluss = AbschlussBezeichnung(s.Abschluss);
    FieldSetText(neu, QStringLiteral("Abschluss@zeugnis"), abschluss);
    FieldSetText(neu, QStringLiteral("AbschlussGB@zeugnis"), abschluss.toUpper());
    if (gOptions)
        LernfelderEinfuegen(neu, s, gOptions->ReadDBTXT(QStringLiteral("LERNFELDER"), QStringLiteral("LF-Liste"), QString()));

    if (!wpt1->loadData(wp::save(neu), wp::Format::Native, &fehler))
        return false;
    // The status marks the card as new, and dokumentGewechselt brings field list, protection and
    // averages in line with the new document and counts the card as changed.
    FFormularStatus = TFormularStatus::fls_Neu;
    dokumentGewechselt();
    return true;
}

// Shows the pupil's collected grades for confirmation, then has the service write them into the
// open card. Without that service, a school or a pupil it returns false.
bool TfrmZeugnis::NotensammlungUebernehmen()
{
    if (FLocked || FSID < 0 || !gSchule || !services().NotensammlungEinfuegen)
        return false;
    if (frmTBSelectZeugnis)
        frmTBSelectZeugnis->close();
    // Year and half-year are the school's current ones, not those of the card shown. Dialog and
    // service get the same pair, so what was confirmed is what is written.
    const int sj = SchuljahrZahl(gSchule->Schuljahr);
    const int hj = gSchule->Halbjahr;
    TfrmNotenInEinzelzeugnis dialog(FDB, this);
    if (!dialog.execute(FSID, sj, hj))
        return false;
    QTextCursor block(wpt1->document());
    block.beginEditBlock();
    try {
        services().NotensammlungEinfuegen(FDB, wpt1->wpDocument(), FSID, sj, hj);
    } catch (const std::exception &e) {
        // The block is closed on the error path too, before any message, because an open one would
        // hold back the editor's updates. The general message is left out when the lost connection
        // has already been reported.
        block.endEditBlock();
        if (!VerbindungVerlorenMelden(this, e, QStringLiteral("Es wurden keine Noten in das Zeugnis eingef\u00FCgt.")))
            ShowMessageDialog(this, QStringLiteral("Datenfehler 301"),
                              QStringLiteral("Noten konnten nicht aus der Notensammlung gelesen werden.<BR><BR>Bitte "
                                             "f\u00FChren Sie die Reparaturfunktion aus (Datei>Datensicherung>Reparieren)."),
                              QStringLiteral("I"));
        return false;
    }
    block.endEditBlock();
    wpt1->refreshPages();
    wpt1->viewport()->update();
    wpt1->setModified(true);
    DurchschnittsLabelAuffrischen();
    ui::Presenter::instance().signal(QStringLiteral("signal"));
    return true;
}

// The attachment is loaded and filled as a document of its own and joined to the card last. An
// unreadable or empty file therefore leaves the card unchanged.
bool TfrmZeugnis::DateiAnfuegen(const QString &fileName)
{
    if (FLocked)
        return false;
    wp::Document anhang;
    QString fehler;
    bool ok;
    if (QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        // Plain text: UTF-8 when it says so with a byte-order mark, else the Windows code page.
        QFile f(fileName);
        ok = f.open(QIODevice::ReadOnly);
        QByteArray daten = ok ? f.readAll() : QByteArray();
        const bool utf8 = daten.startsWith("\xEF\xBB\xBF");
        // The three mark bytes are cut off so that they do not turn up as a character in the text:
        // EF BB BF 41 is loaded as "A".
        if (utf8)
            daten.remove(0, 3);
        ok = ok && wp::load(anhang, daten, utf8 ? wp::Format::Utf8 : wp::Format::Ansi, &fehler);
        // If opening failed, wp::load was never called and fehler is still empty, so the reason
        // comes from the file object.
        if (!f.isOpen())
            fehler = f.errorString();
    } else {
        ok = wp::loadFile(anhang, fileName, wp::Format::Auto, &fehler);
    }
    if (!ok || anhang.isEmpty()) {
        ShowMessageDialog(this, QStringLiteral("Dokument einf\u00FCgen"),
                          QStringLiteral("Die Datei konnte nicht gelesen werden:<br>") + MsgText(fileName) +
                              QStringLiteral("<br><br>") + MsgText(fehler),
                          QStringLiteral("W"));
        return false;
    }
    // Filling before the append limits it to the attachment's fields; entries already on the card
    // are not touched.
    ZeugnisDatenFuellen(anhang, TFormularDaten(), {});
    wpt1->wpDocument().append(anhang);
    wpt1->refreshPages();
    wpt1->setModified(true);
    // The appended part can bring new fields, which the list must know, as deleting and the
    // class-wide entry take their names from it.
    FillFeldliste();
    return true;
}
