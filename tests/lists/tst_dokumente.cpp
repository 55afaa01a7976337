// The pupils' document collection: the store on both engines, taking over,
// opening, reading back and saving out files, the picture viewer and the note
// dialog.

#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/fKalender.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "lists/documents/ZLDokument.h"
#include "lists/documents/fDokumenteEintrag.h"
#include "lists/documents/fDokumentenverwaltung.h"
#include "lists/documents/fNotiz.h"
#include "lists/documents/fNotizenPID.h"
#include "lists/documents/fShowImage.h"
#include "platform/formats/Codepage.h"
#include "platform/ui/Shots.h"
#include "platform/ui/StringGrid.h"
#include "records/PupilsDB.h"
#include "support/PdfText.h"
#include "support/TestApp.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace kvtest;

namespace {

// A Monday at the start of the second school half-year, and many expected values hang on both
// facts: the heading "Montag 05.02.2024", the week that begins on this very day, and the half-year
// from 1 February to 31 July. Moving it means recalculating those expectations.
const QDate kHeute(2024, 2, 5);

// Rows straight into the table, as older versions and other machines leave them.
int dokument(PupilsDB &s, int pid, const QString &typ, const QString &bezeichnung, const QDate &datumE,
             const QByteArray &daten = QByteArray(), const QString &bemerkung = QString(),
             const QString &kategorie = QString())
{
    // The GUID is built from Bezeichnung, so "a1" gives "{G-a1}"; two rows with the same
    // Bezeichnung in one test would share a GUID. A null daten is bound as a typed null and ends
    // up as SQL NULL, while an empty but non-null array is stored as an empty value. The new row's
    // ID is returned, which the tests use to address the row.
    return int(s.db().insert(
        QStringLiteral("INSERT INTO Dokumente (GUID, PID, Typ, Bezeichnung, DatumE, Daten, Bemerkung, Kategorie) "
                       "VALUES (:G, :P, :T, :B, :E, :D, :M, :K)"),
        {{QStringLiteral("G"), QStringLiteral("{G-") + bezeichnung + QLatin1Char('}')},
         {QStringLiteral("P"), pid},
         {QStringLiteral("T"), typ},
         {QStringLiteral("B"), bezeichnung},
         {QStringLiteral("E"), datumE},
         {QStringLiteral("D"), daten.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(daten)},
         {QStringLiteral("M"), bemerkung},
         {QStringLiteral("K"), kategorie}}));
}

QVariant feld(PupilsDB &s, int id, const QString &column)
{
    // A column name cannot be bound as a parameter, so it is put into the text with arg(); pass
    // only literals from the tests. The ID is bound. A row that is gone gives an invalid QVariant,
    // which the deletion test compares against.
    return s.value(QStringLiteral("SELECT %1 FROM Dokumente WHERE ID=:I").arg(column), {{QStringLiteral("I"), id}});
}

QString datei(PupilsDB &s, const QString &name, const QByteArray &bytes, const QDateTime &modified = QDateTime())
{
    const QString path = s.folder().file(name);
    QFile f(path);
    // The flush has to come before the time is set: bytes still in the buffer would otherwise be
    // written afterwards and move the modification time to now. A failed write aborts the whole
    // run, since checks on a half-written input file would mean nothing.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write %s", qPrintable(path));
    // The time can only be set while the file is open, so it happens here and the destructor
    // closes the file on return. Opening with WriteOnly truncates, so calling this again with the
    // same name replaces the content, which takeOver uses to offer a changed file under the same
    // path.
    if (modified.isValid())
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    return path;
}

// The document dialog: fill in and press a button.
void dialog(std::function<void(TfrmDokumenteEintrag *)> fill, bool save = true)
{
    // Call this before the store method that opens the dialog, because that method does not return
    // until the dialog is answered. The lambda runs after this function has returned, so fill and
    // save must be captured by value.
    presenter().answerDialog([fill, save](QDialog *d) {
        auto *dlg = qobject_cast<TfrmDokumenteEintrag *>(d);
        if (!dlg)
            qFatal("not the document dialog");
        // An empty fill is allowed: the dialog is then answered with the values it came up with.
        if (fill)
            fill(dlg);
        return save ? QDialog::Accepted : QDialog::Rejected;
    });
}

} // namespace

// Each test slot with a row per engine runs its whole body once for every row that addEngineRows()
// supplies. The body gets its database s from KV_PUPILS_DB and then works on the global
// gDokumente. Answers to dialogs, questions and file choices are handed to presenter() before the
// call that needs them, and what was shown is read from it afterwards. Checks within a body build
// on the rows left by the earlier ones, so moving a block changes the expected counts.
class TestDokumente : public QObject {
    Q_OBJECT
    QStringList m_opened;
    // The shell hooks as they were before the current test, put back by cleanup().
    ShellHooks m_saved;

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The hooks must be saved
    // before openUrl is replaced, or cleanup() would restore the replacement. The new hook only
    // records the address and reports success, so no desktop program is started.
    void init()
    {
        m_saved = Shell();
        m_opened.clear();
        Shell().openUrl = [this](const QString &url) {
            m_opened << url;
            return true;
        };
    }
    // This also runs when a check has failed and left the test early, so neither the replaced hook
    // nor the recorded messages reach the next row.
    void cleanup()
    {
        Shell() = m_saved;
        presenter().clear();
    }

    void store_data() { addEngineRows(); }
    void store()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        // The global store is dereferenced on the next line, so a missing one has to end the test
        // here instead of crashing it.
        QVERIFY(gDokumente);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));

        // Empty table: no pick list at all.
        QStringList list{QStringLiteral("alt")};
        // The list starts with an entry so that the following check proves it is emptied even when
        // the call returns false.
        QVERIFY(!d.DatenfeldToStrings(QStringLiteral("Kategorie"), list, QStringLiteral("<Alle Kategorien>")));
        QVERIFY(list.isEmpty());

        // A note keeps its text in Bemerkung; "all" categories are stored as none.
        const int n1 = d.SaveNotiz(-1, anna, QStringLiteral("Notiz"), QStringLiteral("Gespräch mit Frau Yılmaz: ğ ş ł"),
                                   QStringLiteral("<alle kategorien>"), QDate(2024, 1, 10), QDate(), 0);
        QVERIFY(n1 > 0);
        QCOMPARE(feld(s, n1, QStringLiteral("Typ")).toString(), QStringLiteral("NOTIZ"));
        // The category was passed in lower case while the list heading reads "<Alle Kategorien>",
        // so this also shows that the placeholder is recognised regardless of case.
        QCOMPARE(feld(s, n1, QStringLiteral("Kategorie")).toString(), QString());
        // True for NULL as well as for an empty value, as both become an empty array.
        QVERIFY(feld(s, n1, QStringLiteral("Daten")).toByteArray().isEmpty());
        QCOMPARE(d.GetDocAsString(n1), QStringLiteral("Gespräch mit Frau Yılmaz: ğ ş ł"));
        QVERIFY(feld(s, n1, QStringLiteral("GUID")).toString().startsWith(u'{'));
        QCOMPARE(d.GetIDFromGUID(feld(s, n1, QStringLiteral("GUID")).toString()), n1);
        // -1 stands for "no such document" in the lookups here, and the same value passed as an ID
        // asks for a new row.
        QCOMPARE(d.GetIDFromGUID(QStringLiteral("{nix}")), -1);
        QVERIFY(d.DatenfeldToStrings(QStringLiteral("Kategorie"), list, QStringLiteral("<Alle Kategorien>")));
        // The one note has no category, so the list holds nothing but the placeholder and no
        // additional empty entry.
        QCOMPARE(list, QStringList{QStringLiteral("<Alle Kategorien>")});

        // A word-processor text: content as UTF-8 in Daten, read back whole.
        const int w = d.SaveWDT(-1, anna, QDate(2024, 1, 12), QStringLiteral("Brief an Łukasz"),
                                QStringLiteral("Brief"), QStringLiteral("Eltern"), QString(), 0);
        // The raw bytes are compared, since reading back through GetDocAsString alone would not
        // show the encoding. "Ł" has no place in Windows-1252, so a text stored that way could not
        // come back whole.
        QCOMPARE(feld(s, w, QStringLiteral("Daten")).toByteArray(), QStringLiteral("Brief an Łukasz").toUtf8());
        QCOMPARE(d.GetDocAsString(w), QStringLiteral("Brief an Łukasz"));
        QCOMPARE(d.GetIDFromPIDBezeichungTyp(anna, QStringLiteral("Brief"), QStringLiteral("WDT")), w);
        // Pupil and name match, but the type does not: all three are needed to find a document.
        QCOMPARE(d.GetIDFromPIDBezeichungTyp(anna, QStringLiteral("Brief"), QStringLiteral("PDF")), -1);
        // Older rows hold Windows-1252 bytes; a converted note its text in Daten.
        const int alt = dokument(s, anna, QStringLiteral("NOTIZ"), QStringLiteral("Alt"), QDate(2020, 1, 1),
                                 formats::toWindows1252(QStringLiteral("Prüfung")), QStringLiteral("ignoriert"));
        // In Windows-1252 the "ü" is a single byte that is not valid UTF-8, so the reader has to
        // fall back to the old encoding. The row also has a Bemerkung, "ignoriert", and Daten wins
        // over it; the note n1 has empty Daten and is therefore read from Bemerkung.
        QCOMPARE(d.GetDocAsString(alt), QStringLiteral("Prüfung"));
        QCOMPARE(d.GetDocAsString(99999), QString());

        // The update of a note leaves Daten alone and stamps today.
        FixedClock later(QDate(2024, 3, 1));
        // With an existing ID SaveNotiz updates the row and returns the same ID. The clock
        // declared just above now counts, so "today" is 1 March and no longer kHeute.
        QCOMPARE(d.SaveNotiz(alt, anna, QStringLiteral("Notiz Eltern"), QStringLiteral("neu"),
                             QStringLiteral("Eltern"), QDate(2020, 1, 1), QDate(), 0),
                 alt);
        // Because Daten wins when it is filled, the old text is still returned although Bemerkung
        // now holds "neu".
        QCOMPARE(d.GetDocAsString(alt), QStringLiteral("Prüfung"));
        QCOMPARE(feld(s, alt, QStringLiteral("Bemerkung")).toString(), QStringLiteral("neu"));
        QCOMPARE(feld(s, alt, QStringLiteral("DatumB")).toDate(), QDate(2024, 3, 1));

        QVERIFY(d.DatenfeldToStrings(QStringLiteral("Kategorie"), list, QString()));
        // Three rows with the categories none, Eltern and Eltern give two entries: duplicates are
        // merged, and the empty placeholder stands first for the rows without a category.
        QCOMPARE(list, (QStringList{QString(), QStringLiteral("Eltern")}));
        QVERIFY(d.DatenfeldToStrings(QStringLiteral("Typ"), list, QStringLiteral("<kein Leerstring>")));
        // The text "<kein Leerstring>" suppresses the leading entry, so only real values appear.
        // NOTIZ occurs twice in the table and once in the list.
        QCOMPARE(list, (QStringList{QStringLiteral("NOTIZ"), QStringLiteral("WDT")}));
        // Only the program's columns: anything else is refused, never spliced in.
        QVERIFY(!d.DatenfeldToStrings(QStringLiteral("Kategorie FROM Schueler; --"), list, QString()));
        // The list held two types from the call before, so a refused column must clear it too and
        // not leave the old values in place.
        QVERIFY(list.isEmpty());

        // Loading gives a value of its own; saving a vanished row says so and returns -1.
        TZLDokument doc = d.ADokument_Load(w);
        QCOMPARE(doc.Bezeichnung, QStringLiteral("Brief"));
        QCOMPARE(doc.Kategorie, QStringLiteral("Eltern"));
        QCOMPARE(d.GetBezeichnungFromDID(n1), QStringLiteral("Notiz"));
        // Loading an unknown ID still gives a usable object; its ID of -1 is the sign to check.
        QCOMPARE(d.ADokument_Load(99999).ID, -1);
        // Saving takes both the changed document and the values as they were read, so the copy
        // must be made before doc is altered.
        const TZLDokument gelesen = doc;
        doc.ID = 99999;
        doc.Bemerkung = QStringLiteral("ge\u00E4ndert");
        QCOMPARE(d.ADokument_Save(doc, gelesen), -1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dokument nicht gespeichert"));
    }

    void deletions_data() { addEngineRows(); }
    void deletions()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("5a"));
        // The four dates sit on and just beyond the edges of February 2024, a leap year: 31
        // January and 1 March are one day outside, 1 and 29 February are the first and last day
        // inside.
        const int a1 = dokument(s, anna, QStringLiteral("PDF"), QStringLiteral("a1"), QDate(2024, 1, 31));
        dokument(s, anna, QStringLiteral("PDF"), QStringLiteral("a2"), QDate(2024, 2, 1));
        dokument(s, ben, QStringLiteral("PDF"), QStringLiteral("b1"), QDate(2024, 2, 29));
        const int b2 = dokument(s, ben, QStringLiteral("PDF"), QStringLiteral("b2"), QDate(2024, 3, 1));

        // The second argument suppresses messages: the same invalid ID is refused silently with
        // true and with an explanation with false.
        QVERIFY(!d.DeleteID(-1, true));
        QCOMPARE(presenter().messageCount(), 0);
        QVERIFY(!d.DeleteID(-1, false));
        QCOMPARE(presenter().last().content, QStringLiteral("Kein Dokument zum Löschen ausgewählt."));
        // Button 2 declines the question and button 1, used further down, confirms it. The answer
        // has to be in place before DeleteID asks.
        presenter().answerButton(2);
        QVERIFY(!d.DeleteID(a1, false));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Eintrag aus Dokumentensammlung löschen?"));
        QCOMPARE(presenter().last().content,
                 QStringLiteral("<b>Dokument %1<br>a1</b><br><br>Das Dokument wird aus der Datenbank gelöscht.").arg(a1));
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 4);

        // Both end days of the range are included.
        const QList<int> imZeitraum = d.IDsZeitraum(QDate(2024, 2, 1), QDate(2024, 2, 29));
        QCOMPARE(imZeitraum.size(), 2);
        // The IDs found beforehand are handed in together with the range, and the result carries
        // the number of rows deleted. Here a2 and b1 go, so a1 and b2 remain.
        QCOMPARE(d.DeleteZeitraum(QDate(2024, 2, 1), QDate(2024, 2, 29), imZeitraum).Geloescht, 2);
        QVERIFY(d.MChanged);
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 2);
        // Ben had two documents, but b1 already went with the date range, so only b2 is left to
        // count.
        QCOMPARE(d.DeletePID(ben), 1);
        QCOMPARE(feld(s, b2, QStringLiteral("ID")), QVariant());
        presenter().answerButton(1);
        QVERIFY(d.DeleteID(a1, false));
        // a1 was the last row, so there is nothing to delete. MChanged, true after the range
        // deletion, is then false: it tells about the latest call and is not a flag that stays
        // set.
        QCOMPARE(d.DeleteAll(), 0);
        QVERIFY(!d.MChanged);
    }

    void takeOver_data() { addEngineRows(); }
    void takeOver()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // A day well before kHeute, so that the date in the dialog can only have come from the
        // file and not from the clock.
        const QDateTime modified(QDate(2023, 11, 20), QTime(12, 0));
        const QString brief = datei(s, QStringLiteral("brief.pdf"), "%PDF-1 erste", modified);

        // New: the dialog shows the file's values; "<Alle Kategorien>" is not stored.
        dialog([](TfrmDokumenteEintrag *dlg) {
            // A failing QCOMPARE in here returns from this lambda only. The test is marked as
            // failed, but the dialog is still accepted and the test body runs on, so later
            // failures may be mere consequences of this one.
            QCOMPARE(dlg->lbTitel->text(), QStringLiteral("Neues Dokument speichern"));
            QCOMPARE(dlg->eBezeichnung->text(), QStringLiteral("brief"));
            QCOMPARE(dlg->lbDocType->text(), QStringLiteral("PDF"));
            QCOMPARE(dlg->lbPIDName->text(), QStringLiteral("Albers"));
            QCOMPARE(dlg->eDatum->date(), QDate(2023, 11, 20));
            dlg->eKategorie->setEditText(QStringLiteral("Eltern"));
            dlg->eBemerkung->setPlainText(QStringLiteral("vom Elternabend"));
            // The appointment is typed as text in day.month.year form and must arrive in DatumV as
            // the date 1 March 2024.
            dlg->eTermin->setText(QStringLiteral("01.03.2024"));
            saveShot(dlg, QStringLiteral("dokumenteeintrag"));
        });
        // Type and name are passed empty, so both are taken from the path: "brief.pdf" gives the
        // type "PDF" and the name "brief". The last argument only supplies the name shown in the
        // dialog.
        const int id = d.SaveDocDLG(nullptr, -1, anna, QString(), QString(), brief, QString(), QStringLiteral("Albers"));
        QVERIFY(id > 0);
        QVERIFY(d.MChanged);
        QCOMPARE(feld(s, id, QStringLiteral("Daten")).toByteArray(), QByteArray("%PDF-1 erste"));
        QCOMPARE(feld(s, id, QStringLiteral("Kategorie")).toString(), QStringLiteral("Eltern"));
        QCOMPARE(feld(s, id, QStringLiteral("DatumV")).toDate(), QDate(2024, 3, 1));
        QCOMPARE(feld(s, id, QStringLiteral("DatumE")).toDate(), QDate(2023, 11, 20));

        // The same file again: that row, shown as "ändern" with its values, no new row.
        datei(s, QStringLiteral("brief.pdf"), "%PDF-1 zweite", modified);
        // The file has the same path and modification time but other bytes. The document is
        // recognised although -1 is passed again, so the dialog must come up with the stored
        // values and not with those of a new entry.
        dialog([id](TfrmDokumenteEintrag *dlg) {
            QCOMPARE(dlg->lbTitel->text(), QStringLiteral("Dokument Nr. %1 ändern").arg(id));
            QCOMPARE(dlg->eKategorie->currentText(), QStringLiteral("Eltern"));
            QCOMPARE(dlg->eBemerkung->toPlainText(), QStringLiteral("vom Elternabend"));
            // Only the stored category is offered; the "all" placeholder of the filter lists has
            // no place in this dialog.
            QCOMPARE(dlg->eKategorie->count(), 1);
        });
        QCOMPARE(d.SaveDocDLG(nullptr, -1, anna, QString(), QString(), brief, QString(), QStringLiteral("Albers")), id);
        QCOMPARE(s.count(QStringLiteral("Dokumente")), 1);
        QCOMPARE(feld(s, id, QStringLiteral("Daten")).toByteArray(), QByteArray("%PDF-1 zweite"));

        // Cancelled: nothing stored.
        dialog(nullptr, false);
        QCOMPARE(d.SaveDocDLG(nullptr, -1, anna, QString(), QString(), brief, QString(), QString()), -1);
        // The save before had set the flag, so a cancelled dialog must clear it; otherwise a
        // caller would take the old state for a change.
        QVERIFY(!d.MChanged);
        QCOMPARE(feld(s, id, QStringLiteral("Daten")).toByteArray(), QByteArray("%PDF-1 zweite"));

        // Without extension the type is "XXX"; interim reports go in without a dialog.
        const QString scan = datei(s, QStringLiteral("scan"), "roh");
        dialog(nullptr);
        const int x = d.SaveDocDLG(nullptr, -1, anna, QString(), QString(), scan, QString(), QString());
        QCOMPARE(feld(s, x, QStringLiteral("Typ")).toString(), QStringLiteral("XXX"));
        // The name of the working copy consists of the ID and the type, so document 7 of type XXX
        // becomes "DID_7.XXX". The ID keeps documents with equal names apart.
        QCOMPARE(QFileInfo(DocumentTempFileName(x, QStringLiteral("XXX"))).fileName(),
                 QStringLiteral("DID_%1.XXX").arg(x));
        // The name is passed in this time, and its first word supplies the category.
        const int z = d.SaveDocDLG(nullptr, -1, anna, QStringLiteral("PDF"), QString(), brief,
                                   QStringLiteral("Zwischenzeugnis 05.02.2024 10:15"), QString());
        QCOMPARE(feld(s, z, QStringLiteral("Kategorie")).toString(), QStringLiteral("Zwischenzeugnis"));
        // Five calls but four dialogs: new, repeated, cancelled and the file without extension.
        // The interim report added none.
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 4);

        // Properties of a note: its text stays in Bemerkung, Daten untouched.
        const int n = dokument(s, anna, QStringLiteral("NOTIZ"), QStringLiteral("Notiz"), kHeute, "alt",
                               QStringLiteral("Text der Notiz"));
        dialog([](TfrmDokumenteEintrag *dlg) {
            QCOMPARE(dlg->eBemerkung->toPlainText(), QStringLiteral("Text der Notiz"));
            dlg->eBezeichnung->setText(QStringLiteral("Notiz Schulweg"));
        });
        // All file arguments are empty and the pupil is -1, so only the properties are edited. The
        // row must keep its own pupil; writing the -1 through would cut the note off from Anna.
        QCOMPARE(d.SaveDocDLG(nullptr, n, -1, QString(), QString(), QString(), QString(), QStringLiteral("Anna")), n);
        QCOMPARE(feld(s, n, QStringLiteral("Bezeichnung")).toString(), QStringLiteral("Notiz Schulweg"));
        QCOMPARE(feld(s, n, QStringLiteral("PID")).toInt(), anna);
        QCOMPARE(feld(s, n, QStringLiteral("Daten")).toByteArray(), QByteArray("alt"));
        QVERIFY(presenter().problems().isEmpty());
    }

    void openUpdateExport_data() { addEngineRows(); }
    void openUpdateExport()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // The slash in the name is intended: it is valid in a title but not in a file name, and
        // the name suggested for saving is derived from the title.
        const int pdf = dokument(s, anna, QStringLiteral("PDF"), QStringLiteral("Brief/1"), kHeute, "%PDF alt");

        // Not opened in this run: nothing to read back, no message.
        QVERIFY(!d.UpdateDoc(pdf, QString(), false));
        QCOMPARE(presenter().messageCount(), 0);

        // OpenDoc writes Daten to the working copy in the program's temporary folder and hands its
        // address to the shell hook. The hook from init() records it in m_opened instead of
        // starting a viewer.
        d.OpenDoc(nullptr, pdf, QStringLiteral("PDF"));
        const QString copy = DocumentTempFileName(pdf, QStringLiteral("PDF"));
        QCOMPARE(m_opened, QStringList{QUrl::fromLocalFile(copy).toString()});
        QVERIFY(copy.startsWith(gProg->TMPDir));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF alt"));
        f.close();
#ifdef Q_OS_UNIX
        // The mask keeps only the read bits of group and others. A file with mode 0600 leaves
        // nothing, while 0644 would leave both bits and fail the check.
        QCOMPARE(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
#endif
        // The changed copy comes back after the question.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF neu");
        f.close();
        // Declining must leave the working copy as it is, because the next call reads the same
        // changed file again and stores it.
        presenter().answerButton(2);
        QVERIFY(!d.UpdateDoc(pdf, QString(), false));
        presenter().answerButton(1);
        QVERIFY(d.UpdateDoc(pdf, QString(), false));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dokument wurde aktualisiert"));
        QCOMPARE(feld(s, pdf, QStringLiteral("Daten")).toByteArray(), QByteArray("%PDF neu"));

        // Saved out under a chosen name, whole.
        const QString target = s.folder().file(QStringLiteral("raus.pdf"));
        presenter().answerFile(target);
        // The file name comes from the answer given above. The content must be the updated bytes
        // from the database, not those of the first opening.
        QVERIFY(d.ExportDoc(nullptr, pdf));
        const Shown &save = presenter().shown(Shown::SaveFile).last();
        QCOMPARE(save.caption, QStringLiteral("Dokument speichern unter"));
        QVERIFY(!QFileInfo(save.content).fileName().contains(u'/'));
        QFile out(target);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("%PDF neu"));
        // A note goes out as text.
        const int n = dokument(s, anna, QStringLiteral("NOTIZ"), QStringLiteral("Notiz"), kHeute, QByteArray(),
                               QStringLiteral("Gespräch"));
        const QString txt = s.folder().file(QStringLiteral("notiz.txt"));
        presenter().answerFile(txt);
        // This note has no Daten, so its Bemerkung is what gets written, encoded as UTF-8.
        QVERIFY(d.ExportDoc(nullptr, n));
        QFile t(txt);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(t.readAll()), QStringLiteral("Gespräch"));
        // An empty file name is what a cancelled file dialog returns; the export then reports
        // false.
        presenter().answerFile(QString());
        QVERIFY(!d.ExportDoc(nullptr, n));

        // A type from elsewhere never reaches the desktop nor leaves the private folder.
        const int evil = dokument(s, anna, QStringLiteral("../SH"), QStringLiteral("x"), kHeute, "#!/bin/sh");
        m_opened.clear();
        presenter().answerButton(2);
        // The question is declined, so the hook must not have been called; m_opened was emptied
        // beforehand because the PDF above had left an entry.
        d.OpenDoc(nullptr, evil, QStringLiteral("../SH"));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(presenter().last().instruction, QStringLiteral("Dokument öffnen"));
        // Joined without any treatment, document 7 would give "DID_7.../SH", whose folder is no
        // longer the temporary folder. The type from the row must therefore be cleaned before it
        // becomes part of a path.
        QCOMPARE(QFileInfo(DocumentTempFileName(evil, QStringLiteral("../SH"))).absolutePath(),
                 QFileInfo(gProg->TMPDir).absoluteFilePath());
        QVERIFY(presenter().problems().isEmpty());
    }

    void images_data() { addEngineRows(); }
    void images()
    {
        KV_PUPILS_DB(s);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        // A three-page TIFF.
        QByteArray tiff;
        {
            // The block ends before tiff is used, so writer and buffer are gone by then and the
            // bytes are complete.
            QBuffer b(&tiff);
            b.open(QIODevice::WriteOnly);
            QImageWriter w(&b, "tiff");
            QImage page(120, 160, QImage::Format_RGB32);
            page.fill(Qt::white);
            // A single write produces a single page, which is why the viewer below is expected to
            // report one page and to hide its tabs.
            QVERIFY(w.write(page));
        }
        const int leer = dokument(s, anna, QStringLiteral("JPG"), QStringLiteral("leer"), kHeute);
        // The row has NULL in Daten. The method has to notice this before it creates the viewer,
        // so no dialog is counted.
        QVERIFY(!d.OpenDocImage(nullptr, leer));
        QCOMPARE(presenter().shown(Shown::Dialog).size(), 0);

        const int bild = dokument(s, anna, QStringLiteral("TIF"), QStringLiteral("Bild"), kHeute, tiff);
        presenter().answerDialog([](QDialog *dlg) -> int {
            auto *w = qobject_cast<TfrmShowImage *>(dlg);
            // isVisibleTo() asks whether the tabs would be shown along with the window, which
            // gives an answer even when the window itself is not on screen. isVisible() would be
            // false in that case for every child and prove nothing.
            if (!w || w->PageCount() != 1 || w->tabSeiten->isVisibleTo(w) || w->ImageEn->pixmap().isNull())
                return -1;
            saveShot(w, QStringLiteral("showimage"));
            QTest::keyClick(w, Qt::Key_Escape);
            return QDialog::Rejected;
        });
        // The result tells whether the picture could be shown, not how the dialog was closed: the
        // viewer is left with Escape and the call still returns true.
        QVERIFY(d.OpenDocImage(nullptr, bild));
        QCOMPARE(presenter().shown(Shown::Dialog).last().caption, QStringLiteral(" Bild"));

        // Pages of a multi-page picture: one tab each.
        QFile multi(fixture(QStringLiteral("documents/drei-seiten.tif")));
        if (multi.open(QIODevice::ReadOnly)) {
            TfrmShowImage w;
            QCOMPARE(w.LoadPages(multi), 3);
            QCOMPARE(w.tabSeiten->count(), 3);
            // Tab indexes start at 0 and captions at 1, so index 2 is "Seite 3".
            QCOMPARE(w.tabSeiten->tabText(2), QStringLiteral("Seite 3"));
        }
    }

    void noteDialog_data() { addEngineRows(); }
    void noteDialog()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        auto notes = [&s] { return s.count(QStringLiteral("Dokumente"), QStringLiteral("Typ='NOTIZ'")); };

        // New note, printed first (stored then), saved again: one row, updated.
        presenter().answerDialog([](QDialog *dlg) -> int {
            auto *n = qobject_cast<TfrmNotiz *>(dlg);
            // With no text yet there is nothing to save, and with no stored note nothing to copy,
            // so both buttons must start disabled.
            if (n->windowTitle() != QLatin1String("Neue Notiz") || n->btSave->isEnabled() || n->btCopy->isEnabled())
                return -1;
            n->eMemo->setPlainText(QStringLiteral("Mutter angerufen"));
            n->eTermin->setText(QStringLiteral("12.02.2024"));
            saveShot(n, QStringLiteral("notiz"));
            // Printing stores the note first, as the printout carries its number. The text is
            // changed afterwards, so the save that follows has to update that row and must not
            // insert a second one.
            n->btPrint->click();
            n->eMemo->setPlainText(QStringLiteral("Mutter angerufen, Rückruf"));
            n->btSave->click();
            // The result set by the button is passed on, so DLGNotiz sees the dialog end as it
            // would for a user.
            return n->result();
        });
        QVERIFY(d.DLGNotiz(nullptr, -1, anna, QStringLiteral("NOTIZ")));
        QCOMPARE(notes(), 1);
        // The table holds a single row at this point, so the highest ID is that of the new note.
        const int id = s.value(QStringLiteral("SELECT MAX(ID) FROM Dokumente")).toInt();
        QCOMPARE(PrintSelection.Titel, QStringLiteral("Notiz-Nr. %1").arg(id));
        QCOMPARE(feld(s, id, QStringLiteral("Bemerkung")).toString(), QStringLiteral("Mutter angerufen, Rückruf"));
        QCOMPARE(feld(s, id, QStringLiteral("DatumV")).toDate(), QDate(2024, 2, 12));
        // Without a category the name is plain "Notiz"; with one it is added, as "Notiz
        // Gesundheit" in the notes window shows.
        QCOMPARE(feld(s, id, QStringLiteral("Bezeichnung")).toString(), QStringLiteral("Notiz"));
        // The preview ran on the note (the report window counts as one dialog).
        QVERIFY(presenter().shown(Shown::Dialog).size() >= 1);
        presenter().clear();

        // "Abbrechen" stores nothing; Escape after a change stores it.
        presenter().answerDialog([](QDialog *dlg) -> int {
            auto *n = qobject_cast<TfrmNotiz *>(dlg);
            n->eMemo->setPlainText(QStringLiteral("verworfen"));
            n->btCancel->click();
            return n->result();
        });
        QVERIFY(!d.DLGNotiz(nullptr, id, anna, QStringLiteral("NOTIZ")));
        QCOMPARE(feld(s, id, QStringLiteral("Bemerkung")).toString(), QStringLiteral("Mutter angerufen, Rückruf"));
        presenter().answerDialog([id](QDialog *dlg) -> int {
            auto *n = qobject_cast<TfrmNotiz *>(dlg);
            if (n->windowTitle() != QStringLiteral("Notiz Nr. %1").arg(id))
                return -1;
            n->eMemo->setPlainText(QStringLiteral("per Escape"));
            // QDialog calls reject() for the Escape key. It differs from the cancel button above:
            // unsaved text is stored here, and DLGNotiz returns true.
            n->reject();
            return n->result();
        });
        QVERIFY(d.DLGNotiz(nullptr, id, anna, QStringLiteral("NOTIZ")));
        QCOMPARE(feld(s, id, QStringLiteral("Bemerkung")).toString(), QStringLiteral("per Escape"));
        // The appointment was not touched, so saving the text must write the old date back and not
        // clear it.
        QCOMPARE(feld(s, id, QStringLiteral("DatumV")).toDate(), QDate(2024, 2, 12));

        // A date picked from the calendar (opened at the field's date) alone counts as a change.
        presenter().answerDialog([](QDialog *dlg) -> int {
            auto *n = qobject_cast<TfrmNotiz *>(dlg);
            // The calendar opens from within the note dialog, so its answer is registered from
            // inside this one, just before the button is clicked.
            presenter().answerDialog([](QDialog *cal) -> int {
                auto *k = qobject_cast<TfrmKalender *>(cal);
                // If the calendar does not start at the date in the field, it is cancelled. The
                // date then stays unchanged and the check for 4 March below fails.
                if (!k || k->Date() != QDate(2024, 2, 12))
                    return QDialog::Rejected;
                k->SetDate(QDate(2024, 3, 4));
                return QDialog::Accepted;
            });
            n->btDatum->click();
            n->reject();
            return n->result();
        });
        QVERIFY(d.DLGNotiz(nullptr, id, anna, QStringLiteral("NOTIZ")));
        QCOMPARE(feld(s, id, QStringLiteral("DatumV")).toDate(), QDate(2024, 3, 4));

        // A copy: a second note with the same text and category.
        presenter().answerDialog([](QDialog *dlg) -> int {
            auto *n = qobject_cast<TfrmNotiz *>(dlg);
            // After the click the dialog stands for a new, unsaved note: text and category are
            // kept, the appointment is emptied. The original row is not written, so saving raises
            // the count from one to two.
            n->btCopy->click();
            if (n->eTermin->text() != QString() || n->windowTitle() != QLatin1String("Neue Notiz einfügen"))
                return -1;
            n->btSave->click();
            return n->result();
        });
        QVERIFY(d.DLGNotiz(nullptr, id, anna, QStringLiteral("NOTIZ")));
        QCOMPARE(notes(), 2);
        QVERIFY(presenter().problems().isEmpty());
    }

    void notesWindow_data() { addEngineRows(); }
    void notesWindow()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"),
                                 {{QStringLiteral("Geschlecht"), QStringLiteral("W")}});
        const int termin = d.SaveNotiz(-1, anna, QStringLiteral("Elterngespräch"), QStringLiteral("Termin vereinbart"),
                                       QStringLiteral("Eltern"), QDate(2024, 1, 20), QDate(2024, 3, 1), 0);
        // The creator is set behind the store's back to a value the store would not write by
        // itself here, so the later check shows that editing in the grid leaves it alone.
        s.db().exec(QStringLiteral("UPDATE Dokumente SET Ersteller='KL' WHERE ID=:I"), {{QStringLiteral("I"), termin}});
        const int alt = d.SaveNotiz(-1, anna, QStringLiteral("Notiz"), QStringLiteral("Fehlt oft"), QString(),
                                    QDate(2023, 9, 1), QDate(), 0);
        const int pdf = dokument(s, anna, QStringLiteral("PDF"), QStringLiteral("Zeugnis"), kHeute, "%PDF");
        // Counts the notes of this pupil only, leaving out the PDF, which must survive the
        // deletion at the end.
        auto notes = [&s, anna] {
            return s.count(QStringLiteral("Dokumente"), QStringLiteral("PID=:P AND Typ='NOTIZ'"),
                           {{QStringLiteral("P"), anna}});
        };
        // The chosen category is kept in the store and outlives a window, so it is emptied to make
        // the window start with all notes.
        d.AKategorie.clear();

        // Setting and resulting font size: 4 is too small and becomes 11, while 20 is taken as it
        // is. The setting is global and stays at 20 for the window opened below.
        for (const auto &[setting, size] : {std::pair{4, 11}, std::pair{20, 20}}) {
            UserSettings.SGNotizenFontSize = setting;
            TfrmNotizenPID w(d);
            w.Open(anna);
            QCOMPARE(w.sgNotizen->font().pointSize(), size);
        }
        TfrmNotizenPID w(d);
        w.Open(anna);
        // The model belongs to the grid in w, so g is valid only as long as this window exists.
        ui::StringGridModel *g = w.sgNotizen->grid();
        QCOMPARE(w.lbName->text(), QStringLiteral("Notizen zu Anna Albers   5a"));
        // Caption and clock line; the clock is renewed while the window stays open.
        QCOMPARE(w.windowTitle(), QStringLiteral(" Dokumentensammlung"));
        // A FixedClock built from a date alone stands at 10:00, hence the time in this line.
        QCOMPARE(w.lbDatum->text(), QStringLiteral("Montag  5.2.2024     10:00 Uhr"));
        QCOMPARE(w.Timer1->interval(), 10000);
        QVERIFY(w.Timer1->isActive());
        clock.set(QDateTime(kHeute, QTime(10, 7)));
        // The interval of ten seconds is replaced by one millisecond so that the test need not
        // wait. The clock must be moved first, or the tick would only write the old time again.
        // QTRY_COMPARE runs the event loop that lets the timer fire.
        w.Timer1->start(1);
        QTRY_COMPARE(w.lbDatum->text(), QStringLiteral("Montag  5.2.2024     10:07 Uhr"));
        QCOMPARE(w.pnlTop->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(w.HideNavigation && w.btSuchen->isHidden());
        // One heading row and two notes; the PDF of the same pupil does not belong here.
        QCOMPARE(g->gridRows(), 3);
        // The columns are ID, date, text and category, with the newest note on top: 20 January
        // 2024 comes before 1 September 2023.
        QCOMPARE(g->rowCells(1), (QStringList{QString::number(termin), QStringLiteral("20.01.2024"),
                                              QStringLiteral("Termin vereinbart"), QStringLiteral("Eltern")}));
        QCOMPARE(g->cell(2, 0), QString::number(alt));
        QCOMPARE(w.cbKategorie->itemText(0), QStringLiteral("<Alle Kategorien>"));
        QVERIFY(!w.btSave->isEnabled());

        // Edited in the grid: only date, text and category change.
        g->setData(g->cellIndex(1, 2), QStringLiteral("Termin verschoben"));
        g->setData(g->cellIndex(1, 3), QStringLiteral("<Alle Kategorien>"));
        QVERIFY(w.btSave->isEnabled());
        // The new row goes in at position 1 and pushes the edited note from row 1 to row 2. Row
        // numbers used from here on count with it.
        w.NeueNotiz();  // left empty: neither stored nor deleted
        QCOMPARE(g->cell(1, 1), QStringLiteral("05.02.2024"));
        // The return value is the number of notes written. Only the edited one counts; the row
        // without text is skipped but stays in the grid, which therefore has four rows.
        QCOMPARE(w.DataWrite(), 1);
        QCOMPARE(notes(), 2);
        // The placeholder chosen as category is cleared in the grid as well as in the table, so
        // the row shows what was stored.
        QCOMPARE(g->cell(2, 3), QString());
        QCOMPARE(feld(s, termin, QStringLiteral("Bemerkung")).toString(), QStringLiteral("Termin verschoben"));
        QCOMPARE(feld(s, termin, QStringLiteral("Kategorie")).toString(), QString());
        QCOMPARE(feld(s, termin, QStringLiteral("DatumV")).toDate(), QDate(2024, 3, 1));
        QCOMPARE(feld(s, termin, QStringLiteral("Ersteller")).toString(), QStringLiteral("KL"));
        QCOMPARE(feld(s, termin, QStringLiteral("Bezeichnung")).toString(), QStringLiteral("Elterngespräch"));
        QCOMPARE(g->gridRows(), 4);
        saveShot(&w, QStringLiteral("notizenpid"));

        // A click on the picture of the top panel shows and hides the pupil's data.
        w.show();
        // The native window behind windowHandle() must exist and be on screen before clicks can be
        // sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Clicked through the window, as the mouse does: press and release reach
        // the widgets the way the platform delivers them.
        const QPoint bild = w.lbBild->mapTo(&w, w.lbBild->rect().center());
        // The starting state is read and not assumed, so the test only requires that the first
        // click flips it and the second restores it.
        const bool personal = w.lbPersonal->isVisible();
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, bild);
        QTRY_COMPARE(w.lbPersonal->isVisible(), !personal);
        QVERIFY(w.lbPersonal->text().contains(QStringLiteral("Geburtstag")));
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, bild);
        QTRY_COMPARE(w.lbPersonal->isVisible(), personal);
        w.hide();

        // The empty new row gets a text: a new note, its number in the grid; a new category joins the filter.
        g->setData(g->cellIndex(1, 2), QStringLiteral("Neue Brille"));
        g->setData(g->cellIndex(1, 3), QStringLiteral("Gesundheit"));
        // The edited note was stored by the previous call and is no longer pending, so only the
        // new row is written.
        QCOMPARE(w.DataWrite(), 1);
        QCOMPARE(notes(), 3);
        const int neu = g->cell(1, 0).toInt();
        // An empty number cell converts to 0, so a value above 0 proves that the ID of the new row
        // was entered in the grid.
        QVERIFY(neu > 0);
        QCOMPARE(feld(s, neu, QStringLiteral("Bezeichnung")).toString(), QStringLiteral("Notiz Gesundheit"));
        // Index 0 is the "all" entry and -1 means not found, so a real category has to lie above
        // 0.
        QVERIFY(w.cbKategorie->findText(QStringLiteral("Gesundheit")) > 0);

        // The filter shows that category only.
        w.cbKategorie->setCurrentIndex(w.cbKategorie->findText(QStringLiteral("Gesundheit")));
        // The heading and the one matching note. Changing the index reloads the grid by itself; no
        // separate call is needed.
        QCOMPARE(g->gridRows(), 2);
        QCOMPARE(d.AKategorie, QStringLiteral("Gesundheit"));
        w.cbKategorie->setCurrentIndex(0);
        QCOMPARE(g->gridRows(), 4);

        // Deleting: one question for a stored note; an unsaved row is only removed.
        w.sgNotizen->setCurrentCell(3, 2);
        // Sorted by date the rows are the new note of 5 February, the appointment of 20 January
        // and this one of September, which makes it row 3.
        QCOMPARE(g->cell(3, 0), QString::number(alt));
        presenter().answerButton(1);
        w.NotizLoeschen();
        QCOMPARE(presenter().messageCount(), 1);
        QCOMPARE(presenter().last().instruction, QStringLiteral("Notiz löschen"));
        QCOMPARE(notes(), 2);
        QCOMPARE(g->gridRows(), 3);
        w.NeueNotiz();
        w.sgNotizen->setCurrentCell(1, 2);
        presenter().answerButton(1);
        w.NotizLoeschen();
        // The new row has no number yet, so nothing in the database can be deleted and the message
        // says so. The row still leaves the grid: heading and two notes remain.
        QCOMPARE(presenter().last().content, QStringLiteral("Kein Dokument zum Löschen ausgewählt."));
        QCOMPARE(g->gridRows(), 3);

        // The spreadsheet holds the grid.
        const QString xlsx = s.folder().file(QStringLiteral("notizen.xlsx"));
        presenter().answerFile(xlsx);
        QVERIFY(w.ExcelExport());
        QCOMPARE(presenter().shown(Shown::SaveFile).last().caption, QStringLiteral("Notizen speichern unter..."));
        QFile sheet(xlsx);
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // An xlsx file is a ZIP archive, and those begin with the letters PK.
        QCOMPARE(sheet.read(2), QByteArray("PK"));

        // All notes of the pupil go; the other documents stay.
        presenter().answerButton(1);
        w.AlleNotizenLoeschen();
        QCOMPARE(notes(), 0);
        QCOMPARE(feld(s, pdf, QStringLiteral("ID")).toInt(), pdf);
        QCOMPARE(g->gridRows(), 1);
        QVERIFY(presenter().problems().isEmpty());
    }

    // Every row brings its own "today", because the periods are computed from it. Two invalid
    // dates mean no limit, and a period of a single day gets a heading with the weekday instead of
    // a range.
    void overviewHelpers_data()
    {
        QTest::addColumn<QString>("zeitraum");
        QTest::addColumn<QDate>("heute");
        QTest::addColumn<QDate>("von");
        QTest::addColumn<QDate>("bis");
        QTest::addColumn<QString>("ueberschrift");
        QTest::newRow("Heute") << "Heute" << kHeute << kHeute << kHeute << "Dokumente        Montag  05.02.2024";
        QTest::newRow("alle") << "<alle>" << kHeute << QDate() << QDate() << "Dokumente  ";
        // The end comes from the length of the month, 29 days in February 2024.
        QTest::newRow("Monat") << "Monat" << kHeute << QDate(2024, 2, 1) << QDate(2024, 2, 29)
                               << "Dokumente     01.02.2024 - 29.02.2024";
        // 8 February 2024 is a Thursday; the week runs from the Monday before it to the Sunday
        // after it.
        QTest::newRow("Woche") << "Woche" << QDate(2024, 2, 8) << kHeute << QDate(2024, 2, 11)
                               << "Dokumente     05.02.2024 - 11.02.2024";
        // The school year starts on 1 August, so a day in September 2024 ends in the next calendar
        // year.
        QTest::newRow("Schuljahr") << "Schuljahr" << QDate(2024, 9, 3) << QDate(2024, 8, 1) << QDate(2025, 7, 31)
                                   << "Dokumente     01.08.2024 - 31.07.2025";
        // January still belongs to the first half, which began in August of the year before. With
        // the next row this pins the change from 31 January to 1 February.
        QTest::newRow("Halbjahr Januar") << "Schulhalbjahr" << QDate(2024, 1, 15) << QDate(2023, 8, 1)
                                         << QDate(2024, 1, 31) << "Dokumente     01.08.2023 - 31.01.2024";
        QTest::newRow("Halbjahr Februar") << "Schulhalbjahr" << kHeute << QDate(2024, 2, 1) << QDate(2024, 7, 31)
                                          << "Dokumente     01.02.2024 - 31.07.2024";
    }
    void overviewHelpers()
    {
        QFETCH(QString, zeitraum);
        QFETCH(QDate, heute);
        QDate von, bis;
        // von and bis are filled by the call, and the heading below is made from these computed
        // values, so a wrong period shows up in both checks.
        DokumentZeitraum(zeitraum, heute, von, bis);
        QTEST(von, "von");
        QTEST(bis, "bis");
        QTEST(DokumentUeberschrift(von, bis, heute), "ueberschrift");
    }

    // Traced at 1440 twips to the inch: 100 is 567 twips, 567 * 600 / 1440 = 236.25, so 236. 200
    // gives 472.5 and is rounded up to 473, 500 gives 1181.25 and so 1181, 300 gives 708.75 and so
    // 709. Each value is converted by itself, so rounding errors do not add up.
    void overviewPictures()
    {
        // Hundredths of a centimetre on a 600 dpi page: 1 cm is 567 twips, 236 dots.
        QCOMPARE(DokumentHintergrundRect(QStringLiteral("logo.png;100;200;500;300"), 600, 600),
                 QRect(236, 473, 1181, 709));
        // An entry without four readable numbers gives an empty rectangle and not one filled in
        // part.
        QCOMPARE(DokumentHintergrundRect(QStringLiteral("logo.png;x"), 600, 600), QRect(0, 0, 0, 0));
        const QString ordner = QDir::tempPath() + QStringLiteral("/bilder");
        QCOMPARE(DokumentHintergrundDatei(QStringLiteral("logo.png;1;1;1;1"), ordner), ordner + QStringLiteral("/logo.png"));
        // The extension is accepted in any case and the spelling of the name is kept. The numbers
        // after the name may be missing.
        QCOMPARE(DokumentHintergrundDatei(QStringLiteral("Logo.JPG"), ordner), ordner + QStringLiteral("/Logo.JPG"));
        // Refused are another picture type, a path that climbs out of the folder at the start or
        // in the middle, an absolute path and an empty entry. The empty result tells the caller
        // that there is no picture.
        for (const char *bad : {"logo.gif;1;1;1;1", "../geheim.png", "/etc/x.png", "a/../../b.png", ""})
            QCOMPARE(DokumentHintergrundDatei(QLatin1String(bad), ordner), QString());
        // A type without an icon of its own, such as CSV, gives 0, while an empty type gives -1.
        const std::pair<const char *, int> icons[] = {{"DOCX", 1}, {"XLSX", 2}, {"PDF", 4}, {"JPEG", 5},
                                                      {"NOTIZ", 6}, {"CSV", 0}, {"", -1}};
        for (const auto &[typ, icon] : icons)
            QCOMPARE(DokumentIcon(QLatin1String(typ)), icon);
    }

    void overview_data() { addEngineRows(); }
    void overview()
    {
        KV_PUPILS_DB(s);
        FixedClock clock(kHeute);
        TZLDokumente &d = *gDokumente;
        const int anna = s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("5a"));
        const int ben = s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("6b"));
        // The text contains markup characters and the category an apostrophe, so that escaping in
        // the grid and binding in the filter are both put to the test.
        const int n = d.SaveNotiz(-1, anna, QStringLiteral("Notiz"), QStringLiteral("Gespräch <Eltern> & Lehrer"),
                                  QStringLiteral("O'Brien"), QDate(2024, 2, 2), QDate(2024, 3, 1), 0);
        const int w = d.SaveWDT(-1, anna, QDate(2024, 2, 5), QStringLiteral("Ein Brief an die Eltern"),
                                QStringLiteral("Brief"), QString(), QString(), 0);
        const int t = dokument(s, ben, QStringLiteral("TXT"), QStringLiteral("Liste"), QDate(2024, 2, 3),
                               "Zeile eins");
        const int r = dokument(s, ben, QStringLiteral("RTF"), QStringLiteral("Rtf"), QDate(2024, 2, 4),
                               "{\\rtf1\\ansi Rtf Inhalt\\par}");
        // Dated outside the current half-year, so it appears only once the period filter is
        // lifted. It raises Ben's count from 2 to 3 and the total from 4 to 5.
        const int p = dokument(s, ben, QStringLiteral("PDF"), QStringLiteral("Bescheid"), QDate(2023, 5, 1),
                               QByteArray(50000, 'x'));

        TfrmDokumentenverwaltung f(d);
        f.Open();
        ui::StringGridModel *g = f.sgDokumente->grid();
        // The current half-year: the PDF of last May is not listed.
        QCOMPARE(f.AnzahlDokumente(), 4);
        QCOMPARE(f.lbProgName->text(), QStringLiteral("Dokumente     01.02.2024 - 31.07.2024"));
        QCOMPARE(f.ListenTitel(), QStringLiteral("Kategorie: alle    Klasse: alle    Stand: 05.02.2024"));
        // Newest first: the letter of 5 February, the RTF of the 4th, the text of the 3rd and the
        // note of the 2nd. The rows checked below follow from this.
        QCOMPARE(g->cell(1, 0), QString::number(w));
        QCOMPARE(g->cell(4, 0), QString::number(n));
        // The cell is shown as rich text, so the content has to be escaped; otherwise "<Eltern>"
        // would be taken for a tag and vanish.
        QCOMPARE(g->cell(4, 3),
                 QStringLiteral("<b>Notiz</b><br>Gespräch &lt;Eltern&gt; &amp; Lehrer"));
        QCOMPARE(g->cell(3, 3), QStringLiteral("<b>Liste</b><br>Zeile eins"));  // a text shows its content
        QCOMPARE(g->cell(4, 9), QStringLiteral("01.03.2024"));
        saveShot(&f, QStringLiteral("dokumentenverwaltung"));

        // Class and category are values, never part of the statement.
        f.cbKlasse->setCurrentIndex(f.cbKlasse->findText(QStringLiteral("6b")));
        QCOMPARE(f.AnzahlDokumente(), 2);
        QCOMPARE(f.ListenTitel(), QStringLiteral("Kategorie: alle    Klasse: 6b    Stand: 05.02.2024"));
        // The first entry lifts the limit on the period while the class stays chosen, so all three
        // of Ben's documents are listed.
        f.cbZeitraum->setCurrentIndex(0);
        QCOMPARE(f.AnzahlDokumente(), 3);
        // Resets the filters; without it the class 6b would still apply and Anna's note would not
        // be found.
        f.btAlle->click();
        f.cbKategorie->setCurrentIndex(f.cbKategorie->findText(QStringLiteral("O'Brien")));
        QCOMPARE(f.AnzahlDokumente(), 1);
        f.btAlle->click();
        QCOMPARE(f.AnzahlDokumente(), 5);
        f.cbTermin->setChecked(true);
        // Only the note was saved with an appointment.
        QCOMPARE(f.AnzahlDokumente(), 1);
        f.cbTermin->setChecked(false);
        // A pupil number without documents: one empty row, the buttons hidden.
        f.eSNR->setText(QStringLiteral("9999"));
        f.DataLoad();
        QCOMPARE(f.AnzahlDokumente(), 0);
        // The heading row and an empty one: the grid keeps a row even without documents, so count
        // with AnzahlDokumente and not with the rows.
        QCOMPARE(g->gridRows(), 2);
        QVERIFY(f.btPrint->isHidden() && f.btDelete->isHidden() && f.btDokumentAnzeigen->isHidden());
        QCOMPARE(f.ListenTitel(), QStringLiteral("Kategorie: alle    Schüler: 9999    Stand: 05.02.2024"));
        f.eSNR->clear();
        f.btAlle->click();

        // All texts into one PDF: the named types, RTF included, the PDF file and the note not.
        const QString pdf = s.folder().file(QStringLiteral("alle.pdf"));
        presenter().answerButton(1);
        presenter().answerFile(pdf);
        // The letter, the plain text and the RTF. Each document starts on a page of its own, which
        // gives the three pages checked below.
        QCOMPARE(f.AllePDF(), 3);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Ein Brief an die Eltern")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Zeile eins")));
        QVERIFY(text.contains(QStringLiteral("Rtf Inhalt")));
        QVERIFY(!text.contains(QStringLiteral("Gespräch")));
        QCOMPARE(pdfPages(pdf), 3);
        // Printing takes the note too.
        const QString gedruckt = s.folder().file(QStringLiteral("druck.pdf"));
        presenter().answerButton(1);
        presenter().answerPrinterFile(gedruckt);
        // The same list with the note added; the stored PDF is left out here as well. The output
        // goes to the file named above instead of to a printer.
        QCOMPARE(f.AlleDrucken(), 4);
        QCOMPARE(pdfPages(gedruckt), 4);
        // The printout carries the text as it was written, not the escaped form used for the grid.
        QVERIFY(pdfText(gedruckt).contains(QStringLiteral("Gespräch <Eltern> & Lehrer")));

        Q_UNUSED(p);
        // Only the note listed: nothing for the PDF file. Said before any question; no file.
        presenter().clear();
        f.cbDateityp->setCurrentIndex(f.cbDateityp->findText(QStringLiteral("NOTIZ")));
        QCOMPARE(f.AnzahlDokumente(), 1);
        const QString leer = s.folder().file(QStringLiteral("leer.pdf"));
        // No answer has been prepared, as the method must return before it asks anything; the
        // single recorded message confirms it.
        QCOMPARE(f.AllePDF(), 0);
        QCOMPARE(presenter().instructions(), QStringList{QStringLiteral("PDF speichern")});
        QVERIFY(presenter().last().content.contains(QLatin1String("keine PDF-Datei")));
        QVERIFY(!QFile::exists(leer));
        // A listed text without content: the writer says so and leaves no file behind.
        presenter().clear();
        f.btAlle->click();
        // All three texts that could go into the PDF lose their content. They remain listed, so
        // the emptiness only comes to light while writing.
        s.db().exec(QStringLiteral("UPDATE Dokumente SET Daten=NULL WHERE ID IN (:A, :B, :C)"),
                    {{QStringLiteral("A"), w}, {QStringLiteral("B"), t}, {QStringLiteral("C"), r}});
        presenter().answerButton(1);
        presenter().answerFile(leer);
        // Unlike the case before, the question is asked and a file is chosen, since three
        // documents of a suitable type are listed. Two messages are therefore expected, and the
        // started file must be gone again.
        QCOMPARE(f.AllePDF(), 0);
        QCOMPARE(presenter().instructions(),
                 (QStringList{QStringLiteral("Alle Dokumente als PDF speichern?"), QStringLiteral("PDF speichern")}));
        QVERIFY(presenter().last().content.contains(QLatin1String("keine PDF-Datei")));
        QVERIFY(!QFile::exists(leer));
        QVERIFY(presenter().problems().isEmpty());
    }
};

// Supplies the main function for the test class. The moc file must be included below it because a
// class with Q_OBJECT that is declared in a .cpp file has its generated code compiled along with
// that file.
KV_TEST_MAIN(TestDokumente)
#include "tst_dokumente.moc"
