// Merge fields of word-processor texts: name shapes and scopes, the letter
// record, the school-career recommendation texts and a whole merge run.

#include "grades/ZLSchulempfehlung.h"
#include "lists/wordprocessor/WPMerge.h"
#include "lists/wordprocessor/fSTextReport.h"
#include "lists/wordprocessor/zlBrief.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Fields.h"
#include "records/FakeAuswahl.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "support/ProgramGlobals.h"
#include "support/TestApp.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlRecord>

using namespace kvtest;

namespace {
// The day most date tests hold the clock at. The expected texts "05.02.2024", "2024", "Montag" and
// "Februar" and the shifted 08.02.2024 are worked out from it by hand, so a change here must be
// carried into those rows.
const QDate kHeute(2024, 2, 5);  // a Monday

// A row of the pupil table with the given columns.
QSqlRecord row(const QVariantMap &values)
{
    // QVariantMap iterates in key order, so the columns stand in the record sorted by name and not
    // as the caller wrote them. Look them up by name, never by index.
    QSqlRecord r;
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The column type comes from the value: a QDate gives a date column, a literal a text
        // column. An empty QDate() therefore still makes a date column, one without a date, which
        // the unset-date rows depend on.
        QSqlField f(it.key(), it.value().metaType());
        f.setValue(it.value());
        r.append(f);
    }
    return r;
}
}

// Checks two ways of answering a merge field. WPMergeFieldText takes its values from the global
// pupil, school and letter objects, while STextMergeFieldText is also handed a record of pupil
// columns. Both return an optional, and a field they don't know shows up either as no value or as
// the old text passed in. Qt Test runs init and cleanup around each data row, so what a row writes
// into the globals does not reach the next one. The clock, the default locale and the selection
// source lie outside those globals and are handled inside the tests that change them.
class TestWPMerge : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramGlobals> m_globals;

private Q_SLOTS:
    void init()
    {
        // Must come before any use of gSchueler, gSchule or gBrief. If the check after it fails,
        // init returns early and Qt Test skips the test function, so no test runs on null
        // pointers.
        m_globals = std::make_unique<ProgramGlobals>();
        QVERIFY(gSchueler && gSchule && gBrief);
        // Starts from an empty pupil and sets just the two names. The Ł shows that letters outside
        // Latin-1 survive the merge.
        gSchueler->Clear();
        gSchueler->Vorname = QStringLiteral("Łukasz");
        gSchueler->Name = QStringLiteral("Muster");
        // The two schools have clearly different names, so a Standardschule answer taken from the
        // wrong school form would show at once.
        gSchule->SLESchuleGE = QStringLiteral("IGS Musterstadt");
        gSchule->SLESchuleGY = QStringLiteral("Gymnasium am Park");
    }
    // Drops the old globals before the next init builds new ones. Without it the assignment in
    // init would construct the new object first and destroy the old one afterwards, so both would
    // exist for a moment.
    void cleanup() { m_globals.reset(); }

    void fieldText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("recommendation");
        // An invalid QVariant and a valid empty string mean different things here: QVariant() says
        // the field is left alone, QVariant(QString()) says it is answered with nothing, as in the
        // "empty letter address" row.
        QTest::addColumn<QVariant>("expected");  // invalid: the field keeps its text
        const QString underscores(20, QLatin1Char('_'));
        QTest::newRow("name@scope") << "Vorname@schueler" << "" << QVariant(QStringLiteral("Łukasz"));
        QTest::newRow("scope.name") << "schueler.Vorname" << "" << QVariant(QStringLiteral("Łukasz"));
        // The scope is what stands between the first and the second @, so "Name@schueler@x" is
        // read as Name in schueler and the x is dropped.
        QTest::newRow("second @ ends the scope") << "Name@schueler@x" << "" << QVariant(QStringLiteral("Muster"));
        // The capital S makes the scope unknown here. STextMergeFieldText is more lenient and
        // answers the same field, see formFields_data.
        QTest::newRow("scope case counts") << "Vorname@Schueler" << "" << QVariant();
        QTest::newRow("Feld untouched") << "Feld" << "" << QVariant();
        QTest::newRow("unknown name without scope") << "Irgendwas" << "" << QVariant();
        QTest::newRow("Datum") << "Datum" << "" << QVariant(QStringLiteral("05.02.2024"));
        QTest::newRow("Jahr") << "Jahr" << "" << QVariant(QStringLiteral("2024"));
        QTest::newRow("Tag in German") << "Tag" << "" << QVariant(QStringLiteral("Montag"));
        QTest::newRow("Monat in German") << "Monat" << "" << QVariant(QStringLiteral("Februar"));
        QTest::newRow("Briefanrede default") << "Briefanrede@brief" << "" << QVariant(QStringLiteral("Sehr geehrte Damen und Herren"));
        QTest::newRow("Adresszeile default") << "AbsenderAdresszeile@brief" << "" << QVariant(QStringLiteral("*** Adresszeile ***"));
        QTest::newRow("empty letter address") << "EMPFPostanschrift@brief" << "" << QVariant(QString());
        QTest::newRow("EMPFEMail not answered") << "EMPFEMail@brief" << "" << QVariant();
        QTest::newRow("EM_T2 GY") << "EM_T2@laufbahnempfehlung" << "GY"
                                  << QVariant(QStringLiteral("Die Klassenkonferenz schlägt den Besuch des Gymnasiums\r\n bzw. "
                                                             "eines entsprechenden Bildungsangebots vor. *"));
        // With no recommendation the article also changes: "eines/einer " and twenty underscores
        // take the place of "des Gymnasiums", so the sentence can be completed by hand.
        QTest::newRow("EM_T2 none") << "EM_T2@laufbahnempfehlung" << ""
                                    << QVariant(QStringLiteral("Die Klassenkonferenz schlägt den Besuch eines/einer ") +
                                                underscores +
                                                QStringLiteral("\r\n bzw. eines entsprechenden Bildungsangebots vor. *"));
        QTest::newRow("EM_T2 FÖS") << "EM_T2@laufbahnempfehlung" << "FÖS"
                                   << QVariant(QStringLiteral("Die Klassenkonferenz schlägt den Besuch der Förderschule\r\n "
                                                              "bzw. eines entsprechenden Bildungsangebots vor. *"));
        QTest::newRow("Standardschule IGS") << "Standardschule@laufbahnempfehlung" << "IGS"
                                            << QVariant(QStringLiteral("IGS Musterstadt"));
        // FÖ is not the FÖS used above. The field is still answered, with an empty text, so the
        // old text must not remain.
        QTest::newRow("Standardschule FÖ") << "Standardschule@laufbahnempfehlung" << "FÖ" << QVariant(QString());
        QTest::newRow("unknown recommendation name") << "XY@laufbahnempfehlung" << "GY" << QVariant();
    }
    void fieldText()
    {
        QFETCH(QString, field);
        QFETCH(QString, recommendation);
        QFETCH(QVariant, expected);
        FixedClock clock(kHeute);
        // Set for each row, also when empty; the other pupil data stays as init left it.
        gSchueler->Schulempfehlung = recommendation;
        const std::optional<QString> text = WPMergeFieldText(field, QStringLiteral("alt"));
        // No value and the unchanged old text both count as "kept". The return is needed because
        // there is nothing to compare afterwards, and the optional may be empty.
        if (!expected.isValid()) {
            QVERIFY(!text || *text == QLatin1String("alt"));
            return;
        }
        // QVERIFY leaves the function when it fails, so the next line never dereferences an empty
        // optional.
        QVERIFY(text);
        QCOMPARE(*text, expected.toString());
    }

    // Every school form the recommendation window offers reads as German where a letter
    // names it: alone after "Empfohlene Schulform:" and after "den Besuch"; a code that names
    // no form gives the line to fill in, in the serial letter as in the single one.
    void empfohleneSchulform_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");     // empty: no form, a line
        QTest::addColumn<QString>("besuch");   // what follows "den Besuch "
        // The same wording as in the "EM_T2 none" row of fieldText_data; the two must change
        // together.
        const QString linie = QStringLiteral("eines/einer ") + QString(20, QLatin1Char('_'));
        QTest::newRow("HS") << "HS" << "Hauptschule" << "der Hauptschule";
        QTest::newRow("RS") << "RS" << "Realschule" << "der Realschule";
        QTest::newRow("GY") << "GY" << "Gymnasium" << "des Gymnasiums";
        QTest::newRow("OBS") << "OBS" << "Oberschule" << "der Oberschule";
        QTest::newRow("IGS") << "IGS" << "Gesamtschule" << "der Gesamtschule";
        // GE and IGS are two codes for one printed name.
        QTest::newRow("GE") << "GE" << "Gesamtschule" << "der Gesamtschule";
        QTest::newRow("FÖS") << "FÖS" << "Förderschule" << "der Förderschule";
        // A double recommendation repeats the article for each form, "der Hauptschule oder der
        // Realschule", and in the RG row each form keeps its own: "der Realschule oder des
        // Gymnasiums".
        QTest::newRow("HR") << "HR" << "Hauptschule oder Realschule" << "der Hauptschule oder der Realschule";
        QTest::newRow("RG") << "RG" << "Realschule oder Gymnasium" << "der Realschule oder des Gymnasiums";
        // The empty code can't serve as a readable row tag, so its row is called "leer".
        for (const char *ohne : {"--", "UK", "OE", "WH", ""})
            QTest::newRow(ohne[0] ? ohne : "leer") << QString::fromUtf8(ohne) << QString() << linie;
        // Other forms of the school's list print with their label there, as on the card.
        QTest::newRow("FÖS-L") << "FÖS-L" << "Förderschule Lernen" << "der Schulform Förderschule Lernen";
        QTest::newRow("KGS RS") << "KGS RS" << "KGS Realschule" << "der Schulform KGS Realschule";
    }
    void empfohleneSchulform()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, besuch);
        FakeAuswahl schulformen;
        schulformen.add(QStringLiteral("SCHULFORM"), QStringLiteral("FÖS-L"), QStringLiteral("Förderschule Lernen"));
        schulformen.add(QStringLiteral("SCHULFORM"), QStringLiteral("KGS RS"), QStringLiteral("KGS Realschule"));
        // GY is in the school's list as well, yet its row still expects "des Gymnasiums" and not
        // "der Schulform Gymnasium": the known forms take precedence over the list's wording.
        schulformen.add(QStringLiteral("SCHULFORM"), QStringLiteral("GY"), QStringLiteral("Gymnasium"));
        SetAuswahlQuelle(&schulformen);
        // Declared after schulformen and so run before that object is destroyed, which keeps the
        // global source from pointing at a dead local. It also runs when a QCOMPARE below returns
        // early.
        const auto zurueck = qScopeGuard([] { SetAuswahlQuelle(nullptr); });
        gSchueler->Schulempfehlung = code;
        // For a code without a form this call answers EM_SF with an empty string, whereas the
        // record-based calls below print a line of underscores.
        QCOMPARE(*WPMergeFieldText(QStringLiteral("EM_SF@laufbahnempfehlung"), QString()), name);
        // Both columns get the same code so that EM_SF and EW_SF can be held against one expected
        // name.
        const QSqlRecord r = row({{"Schulempfehlung", code}, {"SchulempfehlungEW", code}});
        for (const char *feld : {"EM_SF@laufbahnempfehlung", "EW_SF@laufbahnempfehlung"})
            QCOMPARE(*STextMergeFieldText(QLatin1String(feld), QString(), r), name.isEmpty() ? QStringLiteral("__________") : name);
        QCOMPARE(*STextMergeFieldText(QStringLiteral("EM_T2@laufbahnempfehlung"), QString(), r),
                 QStringLiteral("Die Klassenkonferenz schlägt den Besuch ") + besuch +
                     QStringLiteral("\r\n bzw. eines entsprechenden Bildungsangebots vor. *"));
        // Every code of the window's lists is a row here.
        const QStringList ohneForm = {QStringLiteral("--"), QStringLiteral("UK"), QStringLiteral("OE"), QStringLiteral("WH")};
        // The check does not depend on the row's data, so it is tied to a single row to run once.
        // Each code in the four lists must either yield a form name or stand in ohneForm; a new
        // code that does neither fails and is printed.
        if (QTest::currentDataTag() == QLatin1String("HS"))
            for (const QStringList *codes : {&SLECodesTR(), &SLECodesEW(), &SLECodesEM(), &SLECodesAM()})
                for (const QString &c : *codes)
                    QVERIFY2(!RecommendedSchoolForm(c).isEmpty() || ohneForm.contains(c), qPrintable(c));
    }

    // The place and date above a letter: a line for what the school has not set.
    void ortDatum()
    {
        gSchule->ort = QStringLiteral("Musterstadt");
        gSchule->SLEDatumEMAusgabe = QStringLiteral("28.05.2027");
        // The school's date is a text and appears as entered, joined to the place by ", den ".
        QCOMPARE(*WPMergeFieldText(QStringLiteral("EM_AOrtDatum@laufbahnempfehlung"), QString()),
                 QStringLiteral("Musterstadt, den 28.05.2027"));
        // With both values empty each one gets its own line, while the words between them stay.
        gSchule->ort.clear();
        gSchule->SLEDatumEMAusgabe.clear();
        const QString leer = QStringLiteral("__________, den __________");
        QCOMPARE(*WPMergeFieldText(QStringLiteral("EM_AOrtDatum@laufbahnempfehlung"), QString()), leer);
        // The record holds neither place nor date, and the form still answers with the same two
        // lines as the single letter.
        QCOMPARE(*STextMergeFieldText(QStringLiteral("EM_AOrtDatum@laufbahnempfehlung"), QString(), row({{"Name", "Muster"}})), leer);
    }

    // The letter's own date is the day the program started, not today.
    void briefDatumIsStartDay()
    {
        // Must stand before the letter is created, since the letter's date is expected to stay at
        // this day.
        FixedClock start(kHeute);
        TZLBrief brief;
        // Moves the clock on while the letter already exists. The letter keeps 05.02.2024, but the
        // field without a scope follows the clock: 5 February plus three days is 08.02.2024.
        FixedClock later(kHeute.addDays(3));
        QCOMPARE(brief.GetFieldText(QStringLiteral("Datum"), QString()), QStringLiteral("05.02.2024"));
        QCOMPARE(*WPMergeFieldText(QStringLiteral("Datum"), QString()), QStringLiteral("08.02.2024"));
    }

    // Day and month names stay German whatever the system's language.
    void germanNamesOnAnyLocale()
    {
        // A default-constructed QLocale is a copy of the current default, so this keeps the
        // setting to go back to.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        FixedClock clock(QDate(2024, 3, 16));
        const QString tag = *WPMergeFieldText(QStringLiteral("Tag"), QString());
        const QString monat = *WPMergeFieldText(QStringLiteral("Monat"), QString());
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the English default to the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(tag, QStringLiteral("Samstag"));
        QCOMPARE(monat, QStringLiteral("März"));
    }

    void postalAddress_data()
    {
        QTest::addColumn<QStringList>("fields");  // Anrede, Name1, Name2, Strasse, HausNr, Staat, PLZ, Ort
        QTest::addColumn<QString>("expected");
        // An empty second name leaves no blank line, "D" is not printed, and two spaces separate
        // postcode and place.
        QTest::newRow("Germany") << QStringList{"Familie", "Muster", "", "Hauptstr.", "5", "D", "12345", "Musterstadt"}
                                 << "Familie\r\nMuster\r\nHauptstr. 5\r\n12345  Musterstadt";
        // Differs from the row above in the country alone: "A" goes in front of the postcode.
        QTest::newRow("abroad") << QStringList{"Familie", "Muster", "", "Hauptstr.", "5", "A", "12345", "Musterstadt"}
                                << "Familie\r\nMuster\r\nHauptstr. 5\r\nA 12345  Musterstadt";
        // A box in the second name line replaces the street, so "Hauptstr. 5" is missing from the
        // result. The empty form of address leaves no line, and an empty country prints like
        // Germany.
        QTest::newRow("post-office box") << QStringList{"", "Stadtverwaltung", "Postfach 12", "Hauptstr.", "5", "", "12345", "Musterstadt"}
                                         << "Stadtverwaltung\r\nPostfach 12\r\n12345  Musterstadt";
        // Empty parts take their separators with them: no space after "Ring" and no line break at
        // the end.
        QTest::newRow("no house number, no place") << QStringList{"Herrn", "Jan Nowak", "", "Ring", "", "", "", ""}
                                                   << "Herrn\r\nJan Nowak\r\nRing";
    }
    void postalAddress()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, expected);
        TZLBrief brief;
        // The list is read by position, so a data row needs all eight entries in the order given
        // at the column, with empty strings for what is missing.
        brief.EMPFAnrede = fields[0];
        brief.EMPFName1 = fields[1];
        brief.EMPFName2 = fields[2];
        brief.EMPFStrasse = fields[3];
        brief.EMPFHausNr = fields[4];
        brief.EMPFStaat = fields[5];
        brief.EMPFPLZ = fields[6];
        brief.EMPFOrt = fields[7];
        QCOMPARE(brief.GetFieldText(QStringLiteral("EMPFPostanschrift"), QString()), expected);
        // A ready-made address wins over the single parts, which are still filled in here.
        brief.Postanschrift = QStringLiteral("fest");
        QCOMPARE(brief.GetFieldText(QStringLiteral("EMPFPostanschrift"), QString()), QStringLiteral("fest"));
    }

    // A whole document: every field anew, formats and line breaks kept, unknown fields untouched.
    void mergeDocument()
    {
        wp::Document doc;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Three fields in two paragraphs: one from the pupil, one that must stay as it is, and one
        // whose text contains a line break.
        wp::Builder(doc)
            .text(QStringLiteral("Liebe Eltern von "))
            .field(QStringLiteral("Vorname@schueler"), QStringLiteral("X"))
            .text(QStringLiteral(", "))
            .field(QStringLiteral("Feld"), QStringLiteral("bleibt"))
            .paragraph()
            .field(QStringLiteral("EM_T2@laufbahnempfehlung"));
        gSchueler->Schulempfehlung = QStringLiteral("GY");
        // Counts the replaced fields only: Vorname and EM_T2 make 2, "Feld" is not included.
        QCOMPARE(WPMergeFields(doc), 2);
        QCOMPARE(*wp::fieldText(doc, QStringLiteral("Vorname@schueler")), QStringLiteral("Łukasz"));
        QCOMPARE(*wp::fieldText(doc, QStringLiteral("Feld")), QStringLiteral("bleibt"));
        // The field's text has "\r\n", but read back from the document it holds a plain "\n".
        QVERIFY(wp::fieldText(doc, QStringLiteral("EM_T2@laufbahnempfehlung"))->contains(
            QStringLiteral("Gymnasiums\n bzw.")));
        // A second pupil replaces the first one's values.
        gSchueler->Vorname = QStringLiteral("Anna");
        // Works on the already merged document: the fields keep their names after a merge, so the
        // same document can be filled for one pupil after another.
        WPMergeFields(doc);
        QCOMPARE(*wp::fieldText(doc, QStringLiteral("Vorname@schueler")), QStringLiteral("Anna"));
        // Two blocks come from the one paragraph call. The line break inside EM_T2 must not add a
        // third, not even after two merges.
        QCOMPARE(doc.body()->blockCount(), 2);
    }

    // The forms of the recommendation folder answer from the pupil table's row.
    void guardians_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("nameEB");
        QTest::addColumn<QString>("anrede");
        QTest::addColumn<QString>("anschrift");
        // The pupil's own data, without any guardian columns; the rows below add to copies of it.
        const QVariantMap base{{"Name", "Muster"}, {"Vorname", "Tim"}, {"Strasse", "Hauptstr. 5"},
                               {"PLZ", "12345"}, {"Ort", "Musterstadt"}};
        QVariantMap same = base;
        // The EB2 person comes first in the expected texts. With one surname the address joins the
        // first names, "Anna und Max Muster", and "Herr" becomes "Herrn" there.
        same.insert({{"EB2Anrede", "Frau"}, {"EB2Vorname", "Anna"}, {"EB2Name", "Muster"},
                     {"EB1Anrede", "Herr"}, {"EB1Vorname", "Max"}, {"EB1Name", "Muster"}});
        QTest::newRow("same surname")
            << same << "Muster" << "Sehr geehrte Frau Muster,\r\nsehr geehrter Herr Muster"
            << "Frau und Herrn\r\nAnna und Max Muster\r\nHauptstr. 5\r\n12345 Musterstadt";
        QVariantMap different = same;
        // Overwrites the one surname. Now both names appear in full, in the name field as "Muster
        // und Nowak" and in the address as "Anna Muster und Max Nowak".
        different.insert("EB1Name", "Nowak");
        QTest::newRow("different surnames")
            << different << "Muster und Nowak" << "Sehr geehrte Frau Muster,\r\nsehr geehrter Herr Nowak"
            << "Frau und Herrn\r\nAnna Muster und Max Nowak\r\nHauptstr. 5\r\n12345 Musterstadt";
        QVariantMap one = base;
        // "Dr." doesn't tell whether Frau or Herr fits, so the salutation offers both, while the
        // address prints it unchanged. Without a first name the surname stands alone.
        one.insert({{"EB1Anrede", "Dr."}, {"EB1Name", "Öztürk"}});
        QTest::newRow("one guardian") << one << "Öztürk" << "Sehr geehrte(r) Frau/Herr Öztürk"
                                      << "Dr.\r\nÖztürk\r\nHauptstr. 5\r\n12345 Musterstadt";
        // Without guardians the name field falls back to the pupil's surname, and the address goes
        // to the guardians "von" the pupil. Postcode and place have one space between them here,
        // not two as in the letter's address.
        QTest::newRow("none") << base << "Muster" << "Sehr geehrte Erziehungsberechtigte"
                              << "An die Erziehungsberechtigten von\r\nTim Muster\r\nHauptstr. 5\r\n12345 Musterstadt";
    }
    void guardians()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QString, nameEB);
        QFETCH(QString, anrede);
        QFETCH(QString, anschrift);
        const QSqlRecord r = row(values);
        QCOMPARE(*STextMergeFieldText(QStringLiteral("NameEB@schueler"), QString(), r), nameEB);
        QCOMPARE(*STextMergeFieldText(QStringLiteral("AnredeEB@schueler"), QString(), r), anrede);
        QCOMPARE(*STextMergeFieldText(QStringLiteral("PostanschriftEB@schueler"), QString(), r), anschrift);
    }

    void formFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");  // invalid: the field keeps its text
        // The counterpart to "scope case counts" in fieldText_data; the two functions differ in
        // this on purpose of the expected values.
        QTest::newRow("scope in any case") << "Vorname@Schueler" << QVariant(QStringLiteral("Tim"));
        // WPMergeFieldText accepts this dotted form, the record-based function does not.
        QTest::newRow("dotted name not recognised") << "schueler.Vorname" << QVariant();
        QTest::newRow("column as date") << "Geburtsdatum@schueler" << QVariant(QStringLiteral("03.04.2014"));
        QTest::newRow("unknown column") << "Gibtsnicht@schueler" << QVariant();
        // Datum is answered whatever scope follows it, here from the clock; the next row shows
        // that other fields of that scope are left alone.
        QTest::newRow("Datum of any scope") << "Datum@brief" << QVariant(QStringLiteral("05.02.2024"));
        QTest::newRow("other brief field") << "Betreff@brief" << QVariant();
        QTest::newRow("FELD") << "FELD" << QVariant();
        // an unset time or date prints a line to fill in, never a gap in the sentence
        QTest::newRow("EG_Zeit midnight") << "EG_Zeit@laufbahnempfehlung" << QVariant(QStringLiteral("__________"));
        QTest::newRow("HJ_KDatum none") << "HJ_KDatum@laufbahnempfehlung" << QVariant(QStringLiteral("__________"));
        // The two spaces between first name and surname are part of the expected text. The date is
        // that of SchulempfehlungDatum, 12.03.2024, not the clock's.
        QTest::newRow("EM_T3") << "EM_T3@laufbahnempfehlung"
                               << QVariant(QStringLiteral("Schullaufbahnempfehlung für Tim  Muster vom 12.03.2024"));
        QTest::newRow("EM_SF") << "EM_SF@laufbahnempfehlung" << QVariant(QStringLiteral("Hauptschule oder Realschule"));
        QTest::newRow("Begründung") << "Begründung@laufbahnempfehlung" << QVariant(QStringLiteral("fleißig"));
    }
    void formFields()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        FixedClock clock(kHeute);
        // Holds the edge cases on purpose: "00:00" counts as no time set, and the empty QDate as
        // no date, so both print a line.
        const QSqlRecord r = row({{"Name", "Muster"}, {"Vorname", "Tim"}, {"Geburtsdatum", QDate(2014, 4, 3)},
                                  {"SchulempfehlungEGZeit", "00:00"}, {"SchulempfehlungTRDatum", QDate()},
                                  {"SchulempfehlungDatum", QDate(2024, 3, 12)}, {"Schulempfehlung", "HR"},
                                  {"SchulempfehlungBericht", "fleißig"}});
        const std::optional<QString> text = STextMergeFieldText(field, QStringLiteral("alt"), r);
        // Same rule as in fieldText: rows without an expected text end here.
        if (!expected.isValid()) {
            QVERIFY(!text || *text == QLatin1String("alt"));
            return;
        }
        QVERIFY(text);
        QCOMPARE(*text, expected.toString());
        // A code that is not known gives an empty name and not the code itself.
        QCOMPARE(STextSchulformName(QStringLiteral("XY")), QString());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class, or the test would not link.
KV_TEST_MAIN(TestWPMerge)
#include "tst_wpmerge.moc"
