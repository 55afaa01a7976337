// The template collection: template files in and out of table Formulare, and collection files.

#include "core/Data.h"
#include "core/ZLProg.h"
#include "platform/db/Connection.h"
#include "reportcards/ZLFormular.h"
#include "reportcards/fDLGFormulareigenschaften.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fDLGFormularsammlungExport.h"
#include "reportcards/fZLFormularAuswahlDB.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"
#include "TextbauDB.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace kvtest;

// A macro and not a function, because QVERIFY leaves a failed test with a plain return, which must
// come from the test function itself. It declares the database under the given name, so it can
// stand once in a scope. KV_ENGINE_ROW() comes first, as serverRow() then picks server or local
// file; a test using it therefore needs a _data slot that calls addEngineRows(). Setup() is
// checked before the DELETE, which empties the table so that counts start from zero. The caller
// supplies the last semicolon.
#define KV_SCHULE(name)                                                                                          \
    KV_ENGINE_ROW();                                                                                             \
    SchoolDatabase name(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);             \
    QVERIFY(name.isOpen());                                                                                      \
    QVERIFY(gFormularsammlung);                                                                                  \
    QVERIFY(gFormularsammlung->Setup());                                                                         \
    name.db().exec(QStringLiteral("DELETE FROM Formulare"))

namespace {

// One template row as the collection stores it.
int formular(const QString &name, const QString &typ, const QString &kategorie, const QString &land,
             const QString &schulform, const QByteArray &inhalt = "Inhalt")
{
    // Writes through the collection's shared record AFormular. Clear() comes first, as the record
    // may still hold the remark, dates or other fields of the template handled before, and they
    // would go into the new row. The return value is the new row's ID.
    TZLFormularsammlung &fs = *gFormularsammlung;
    fs.AFormular.Clear();
    // The tests rely on collection 1: the properties dialog is expected to refuse a name taken
    // there, and the export dialog to offer it.
    fs.AFormular.SammlungID = 1;
    fs.AFormular.Name = name;
    fs.AFormular.Typ = typ;
    fs.AFormular.Kategorie = kategorie;
    fs.AFormular.GruppeA = land;
    fs.AFormular.GruppeB = schulform;
    // The content passes through a QString, so this helper suits UTF-8 text only; bytes that are
    // not valid UTF-8 would be replaced.
    fs.AFormular.FormularData = QString::fromUtf8(inhalt);
    return fs.AddAFormular();
}

// The tree as "category: template, template | category: ...".
QString baum(const QTreeWidget *tv)
{
    // Walks exactly two levels, category nodes and their children, and reads column 0. Tree order
    // is kept, so a comparison also checks the sorting. Two categories give "Zensurenlisten: A |
    // Zeugnis: B, C"; an empty tree gives an empty string.
    QStringList kategorien;
    for (int i = 0; i < tv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *k = tv->topLevelItem(i);
        QStringList namen;
        for (int j = 0; j < k->childCount(); ++j)
            namen << k->child(j)->text(0);
        kategorien << k->text(0) + QStringLiteral(": ") + namen.join(QStringLiteral(", "));
    }
    return kategorien.join(QStringLiteral(" | "));
}

// The condition is pasted into the SQL text as it stands, so pass only fixed text. The default 1=1
// keeps the WHERE clause valid and counts the whole table.
int anzahl(SchoolDatabase &s, const QString &where = QStringLiteral("1=1"))
{
    return s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE ") + where).toInt();
}

} // namespace

// Qt Test runs the private slots in order, and one with a matching _data slot once per data row. A
// test queues its answers with the presenter before it starts the action that opens a dialog or
// asks a question, then checks what was shown, returned and stored. The collection is the global
// gFormularsammlung and its record AFormular is shared, so a test that reads AFormular must first
// load the row it means.
class TestFormularsammlung : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each run of a test, failed ones too, so unused answers and recorded
    // messages do not reach the next run. The message counts below depend on that.
    void cleanup() { presenter().clear(); }

    void einordnen_data()
    {
        // Columns have to be added before the rows, and their names and types must match the
        // QFETCH lines in einordnen().
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kategorie");
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("schulform");
        QTest::newRow("full") << "Zeugnis NI GS Klasse 3" << "Zeugnis" << "NI" << "GS";
        // HS stands first in the name, yet GS is expected: the order in which the function tries
        // the school forms decides, not the position in the name.
        QTest::newRow("first school form wins") << "Zeugnis HS GS" << "Zeugnis" << "" << "GS";
        // Both categories match this name, and Zensurenlisten has to overrule Zeugnis.
        QTest::newRow("later category wins") << "Zensurenliste Zeugnis" << "Zensurenlisten" << "" << "";
        QTest::newRow("GY is GYM") << "Zeugnis GY 5" << "Zeugnis" << "" << "GYM";
        // IGS ends in GS, so a plain substring search that tries GS first would file this template
        // under the wrong school form.
        QTest::newRow("IGS reachable") << "Zeugnis IGS Jahrgang 5" << "Zeugnis" << "" << "IGS";
        // "Hessen" begins with HE but must not set the state. The name also shows that
        // Beurteilungsbogen leads to Zensurenlisten although that word is not in it.
        QTest::newRow("whole words only") << "Beurteilungsbogen Hessen" << "Zensurenlisten" << "" << "";
        // Hyphens split the name like spaces: Zeugnis, HE and BBS are found as three words.
        QTest::newRow("hyphen is a boundary") << "Zeugnis-HE-BBS" << "Zeugnis" << "HE" << "BBS";
    }
    void einordnen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kategorie);
        QFETCH(QString, land);
        QFETCH(QString, schulform);
        // Only the name is passed, so category, state and school form must all come from its
        // words.
        const TFormularEinordnung e = FormularEinordnen(name);
        QCOMPARE(e.Kategorie, kategorie);
        QCOMPARE(e.GruppeA, land);
        QCOMPARE(e.GruppeB, schulform);
        // Given values are kept.
        QCOMPARE(FormularEinordnen(name, QStringLiteral("K"), QStringLiteral("RP"), QStringLiteral("X")).GruppeB, QStringLiteral("X"));
    }

    void exportAbfrage()
    {
        // The query builder is static and only returns text, so this test needs no database. The
        // map receives the values to bind.
        QVariantMap p;
        TFormularExportFilter alle;
        // "<Alle>" is the first entry of the filter boxes and has to act like an unset field: no
        // condition and no bound value. "ID IS NOT NULL" stays, so that further conditions can
        // simply be joined with AND.
        alle.Kategorie = QStringLiteral("<Alle>");
        alle.GruppeA = QStringLiteral("<Alle>");
        QCOMPARE(TZLFormularsammlung::ExportAbfrage(alle, &p),
                 QStringLiteral("SELECT * FROM Formulare WHERE ID IS NOT NULL ORDER BY Kategorie,Name"));
        QVERIFY(p.isEmpty());
        TFormularExportFilter f;
        // Three filters are set and three conditions appear, in a fixed order; the values stay out
        // of the text and go in as named parameters. The untouched fields add nothing.
        f.SammlungID = 2;
        f.GruppeB = QStringLiteral("GS");
        f.NurMarkierte = true;
        QCOMPARE(TZLFormularsammlung::ExportAbfrage(f, &p),
                 QStringLiteral("SELECT * FROM Formulare WHERE ID IS NOT NULL AND SammlungID=:SammlungID AND GruppeB = "
                                ":GruppeB AND M = :Mark ORDER BY Kategorie,Name"));
        QCOMPARE(TZLFormularsammlung::DateiVorschlag(1), QStringLiteral("ZLS_Formularsammlung-1.db"));
    }

    void vorlageImportieren_data() { addEngineRows(); }
    void vorlageImportieren()
    {
        KV_SCHULE(s);
        TZLFormularsammlung &fs = *gFormularsammlung;
        // The file name does all the work here: its base becomes the template name, its words give
        // category, state and school form, and the extension .kvz becomes the type KVZ.
        const QString datei = s.caseFolder().write(QStringLiteral("Zeugnis NI GS Klasse 3.kvz"), "erste Fassung");
        // Three empty strings leave category and groups open, so the import derives them from the
        // name.
        QVERIFY(fs.ImportFormularFile(datei, QString(), QString(), QString()));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular \"Zeugnis NI GS Klasse 3\" neu eingef\u00FCgt"));
        const int id = fs.GetIDFromName(QStringLiteral("Zeugnis NI GS Klasse 3"));
        QVERIFY(id > 0);
        // The call returns the ID it found and loads that row into AFormular, which the next
        // checks read.
        QCOMPARE(fs.GetAFormularDatenFromID(id), id);
        QCOMPARE(fs.AFormular.Kategorie, QStringLiteral("Zeugnis"));
        QCOMPARE(fs.AFormular.GruppeA, QStringLiteral("NI"));
        QCOMPARE(fs.AFormular.GruppeB, QStringLiteral("GS"));
        QCOMPARE(fs.AFormular.Typ, QStringLiteral("KVZ"));
        QCOMPARE(fs.AFormular.SammlungID, 1);
        // Again: the same row, its blob replaced.
        s.caseFolder().write(QStringLiteral("Zeugnis NI GS Klasse 3.kvz"), "zweite Fassung");
        // The same path, and so the same name, finds the stored row and updates it. The ID taken
        // before still leads to the new content, and the count stays at 1.
        QVERIFY(fs.ImportFormularFile(datei, QString(), QString(), QString()));
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formularupdate \"Zeugnis NI GS Klasse 3\" gespeichert"));
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 1);
        QCOMPARE(fs.FormularDaten(id), QByteArray("zweite Fassung"));
        // No row of that ID: nothing of the earlier template stays.
        QCOMPARE(fs.GetAFormularDatenFromID(id + 1000), 0);
        QCOMPARE(fs.AFormular.Name, QString());

        QStringList liste;
        // The field name is accepted in lower case. The given first entry leads the list, followed
        // by the values found in the table, here only NI.
        QVERIFY(fs.ListDatenfeldToStrings(liste, QStringLiteral("gruppea"), QStringLiteral("<Alle>")));
        QCOMPARE(liste, (QStringList{QStringLiteral("<Alle>"), QStringLiteral("NI")}));
        // SQL cannot bind a column name as a value; it has to stand in the statement itself. Text
        // that is more than a field name must therefore be refused with false.
        QVERIFY(!fs.ListDatenfeldToStrings(liste, QStringLiteral("Name FROM Formulare; DROP TABLE Formulare --"), QString()));
    }

    void sammlungsdatei_data() { addEngineRows(); }
    void sammlungsdatei()
    {
        KV_SCHULE(s);
        TZLFormularsammlung &fs = *gFormularsammlung;
        // Each content includes its own file name, so a mix-up of the two blobs would show when
        // they are read back.
        for (const char *name : {"Zeugnis NI GS Klasse 3.kvz", "Elternbrief.wdv"})
            QVERIFY(fs.ImportFormularFile(s.caseFolder().write(QLatin1String(name), QByteArray("Inhalt ") + name), QString(),
                                          QString(), QString()));
        // A file that is no database is put at the target path on purpose. The export has to
        // replace it, not open it, and returns the number of templates written.
        const QString datei = s.caseFolder().file(TZLFormularsammlung::DateiVorschlag(1));
        QFile::remove(datei);
        s.caseFolder().write(TZLFormularsammlung::DateiVorschlag(1), "alter Inhalt"); // replaced
        QCOMPARE(fs.ExportSQLite(datei, TFormularExportFilter()), 2);

        // Read back into an empty collection.
        s.db().exec(QStringLiteral("DELETE FROM Formulare"));
        // The result is the number of templates read in, and -1 if the import did not take place.
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(fs.FormularDaten(fs.GetIDFromName(QStringLiteral("Elternbrief"))), QByteArray("Inhalt Elternbrief.wdv"));
        // Again: the user is asked; stopping changes nothing.
        presenter().answerButton(2);
        QCOMPARE(fs.ImportSQLite(datei), -1);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 2);
        presenter().answerButton(1);
        // Button 1 goes on. Two templates are read again but the table still holds two, so the
        // existing rows were replaced and not doubled.
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare")).toInt(), 2);
        // A same-named template of another collection is left alone.
        s.db().exec(QStringLiteral("UPDATE Formulare SET SammlungID = 7, Formular = :F WHERE Name = 'Elternbrief'"),
                    {{QStringLiteral("F"), QByteArray("eigene Fassung")}});
        // Elternbrief now belongs to collection 7, so within collection 1 only the report card
        // clashes and brings up the question. The import adds Elternbrief to collection 1 again,
        // which makes two rows of that name.
        presenter().answerButton(1); // the report-card template is still there
        QCOMPARE(fs.ImportSQLite(datei), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM Formulare WHERE Name = 'Elternbrief'")).toInt(), 2);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Formular FROM Formulare WHERE SammlungID = 7")).toByteArray(),
                 QByteArray("eigene Fassung"));

        // A file without templates.
        const QString fremd = s.caseFolder().file(QStringLiteral("x.db"));
        // No variable keeps this connection, so the test itself does not hold the file open when
        // the import reads it.
        db::Connection::openPlainFile(fremd)->exec(QStringLiteral("CREATE TABLE Andere (ID INTEGER)"));
        // A readable database without a table Formulare counts as a failed import, -1, and not as
        // zero templates.
        QCOMPARE(fs.ImportSQLite(fremd), -1);
        QVERIFY2(presenter().last().content.contains(QLatin1String("keine verwendbaren Formulare")),
                 qPrintable(presenter().last().instruction + QLatin1Char('|') + presenter().last().content));
        QVERIFY(presenter().problems().isEmpty());
    }

    // An encrypted collection file opens with the password the user types.
    void verschluesselteSammlung()
    {
        // Local only and without data rows, so KV_SCHULE does not fit here; its steps are done by
        // hand.
        SchoolDatabase s(SchoolDatabase::Where::Local);
        QVERIFY(gFormularsammlung->Setup());
        s.db().exec(QStringLiteral("DELETE FROM Formulare"));
        const QString datei = s.caseFolder().file(QStringLiteral("geschuetzt.db"));
        {
            // The block ends the connection's life before the import opens the same file.
            auto c = db::Connection::openFile(datei, db::KeyRequest{{QStringLiteral("geheim")}, {}});
            // Without encryption the file would open with no password, and the dialogs scripted
            // below would never be asked for. QSKIP leaves the test here.
            if (!c->isEncrypted())
                QSKIP("this build cannot encrypt SQLite files");
            // The table has six columns and lacks GruppeA, GruppeB and M. The import has to cope
            // with a file that does not have every column of the collection.
            c->exec(QStringLiteral("CREATE TABLE Formulare (ID INTEGER PRIMARY KEY, SammlungID INTEGER, Name VARCHAR(100), "
                                   "TYP VARCHAR(10), Kategorie VARCHAR(100), Formular BLOB)"));
            c->exec(QStringLiteral("INSERT INTO Formulare (SammlungID, Name, TYP, Kategorie, Formular) VALUES "
                                   "(3, 'Zeugnis HE GS', 'KVZ', 'Zeugnis', :F)"),
                    {{QStringLiteral("F"), QByteArray("verschluesselt")}});
        }
        // Builds the scripted answer for one password. The inner lambda copies the word, because
        // it runs only later, when the import opens the password dialog.
        auto kennwort = [](const QString &wort) {
            return [wort](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(wort);
                return int(QDialog::Accepted);
            };
        };
        // A wrong password is said as such, and nothing is read.
        presenter().answerDialog(kennwort(QStringLiteral("falsch")));
        // A wrong password also ends in -1; the message tells it apart from a cancelled dialog,
        // which stays silent.
        QCOMPARE(gFormularsammlung->ImportSQLite(datei), -1);
        QVERIFY(presenter().last().content.contains(QLatin1String("mit diesem Kennwort nicht")));
        QCOMPARE(anzahl(s), 0);
        // Cancelled: nothing, and nothing said.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // Taken before the import, so the comparison after it shows that cancelling adds no
        // message.
        const int gesagt = presenter().messageCount();
        QCOMPARE(gFormularsammlung->ImportSQLite(datei), -1);
        QCOMPARE(presenter().messageCount(), gesagt);
        presenter().answerDialog(kennwort(QStringLiteral("geheim")));
        QCOMPARE(gFormularsammlung->ImportSQLite(datei), 1);
        QCOMPARE(gFormularsammlung->FormularDaten(gFormularsammlung->GetIDFromName(QStringLiteral("Zeugnis HE GS"))),
                 QByteArray("verschluesselt"));
        QVERIFY(presenter().problems().isEmpty());
    }

    // ------------------------------------------------------------ the dialogs
    void browser_data() { addEngineRows(); }
    void browser()
    {
        KV_SCHULE(s);
        const int gs = formular(QStringLiteral("Zeugnis NI GS Klasse 3"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"),
                                QStringLiteral("NI"), QStringLiteral("GS"));
        formular(QStringLiteral("Zeugnis HE RS"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QStringLiteral("HE"),
                 QStringLiteral("RS"));
        formular(QStringLiteral("Zensurenliste HE"), QStringLiteral("FR3"), QStringLiteral("Zensurenlisten"),
                 QStringLiteral("HE"), QString());
        const int brief = formular(QStringLiteral("Elternbrief"), QStringLiteral("WDV"), QString(), QString(), QString());

        TfrmZLFormularAuswahlDB w;
        // The second argument selects the template to start with. The third decides about the "OK"
        // button: true offers it, while browserLoeschen() passes false and finds it hidden.
        w.Vorbereiten(QStringLiteral("Zeugnis"), gs, true);
        // Categories sorted, templates by name, those without a category last.
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zensurenlisten: Zensurenliste HE | Zeugnis: Zeugnis HE RS, Zeugnis NI GS "
                                                     "Klasse 3 | <ohne Kategorie>: Elternbrief"));
        QCOMPARE(w.FormularID(), gs);
        QVERIFY(w.btOK->isEnabled());
        QCOMPARE(w.cbGruppeA->itemText(0), QStringLiteral("<Alle>"));
        // A state filter keeps the templates that name no state.
        w.cbGruppeA->setCurrentText(QStringLiteral("NI"));
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zeugnis: Zeugnis NI GS Klasse 3 | <ohne Kategorie>: Elternbrief"));
        QCOMPARE(w.FormularID(), gs);
        // The two filters work together: the NI template is GS, the RS template is HE, so neither
        // passes. Elternbrief names no school form either and stays.
        w.cbGruppeB->setCurrentText(QStringLiteral("RS"));
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("<ohne Kategorie>: Elternbrief"));
        // Entry 0 is "<Alle>". Both filters have to be lifted first, or the category Zeugnis would
        // not be in the tree to select.
        w.cbGruppeA->setCurrentIndex(0);
        w.cbGruppeB->setCurrentIndex(0);
        // A category node is no template: "OK" and the template commands are off.
        w.SelectKategorie(QStringLiteral("Zeugnis"));
        QCOMPARE(w.FormularID(), 0);
        QVERIFY(!w.btOK->isEnabled());
        QVERIFY(!w.pmnuFormularLoeschen->isEnabled());
        QVERIFY(w.pmnuGruppeLoeschen->isEnabled());

        // Ticking a template marks it for the export.
        QVERIFY(w.SelectFormular(brief));
        // The tick is written to column M at once; there is no separate saving step, as the query
        // straight after it shows.
        w.tvFormulare->currentItem()->setCheckState(0, Qt::Checked);
        QCOMPARE(s.db().scalar(QStringLiteral("SELECT Name FROM Formulare WHERE M = :M"), {{QStringLiteral("M"), true}}).toString(),
                 QStringLiteral("Elternbrief"));

        // Chosen with "OK": its ID; closed otherwise: 0.
        presenter().answerDialog([](QDialog *d) {
            // The cast is unchecked and relies on this answer meeting the browser dialog, so the
            // order of the queued answers matters.
            auto *b = static_cast<TfrmZLFormularAuswahlDB *>(d);
            b->SelectFormular(gFormularsammlung->GetIDFromName(QStringLiteral("Zeugnis HE RS")));
            b->btOK->click();
            return d->result();
        });
        QCOMPARE(gFormularsammlung->DLGFormularAuswahl(QString(), 0, true),
                 gFormularsammlung->GetIDFromName(QStringLiteral("Zeugnis HE RS")));
        QCOMPARE(presenter().shown(Shown::Dialog).last().caption, QStringLiteral("Formularauswahl"));
        presenter().answerDialog([](QDialog *d) {
            static_cast<TfrmZLFormularAuswahlDB *>(d)->btCancel->click();
            return d->result();
        });
        // A template was preselected, yet cancelling returns 0 and not that ID.
        QCOMPARE(gFormularsammlung->DLGFormularAuswahl(QString(), gs, true), 0);

        // The template choosers reach the collection through their pop-up menu.
        TfrmWPTextFormularsammlung chooser;
        auto *a = chooser.findChild<QAction *>(QStringLiteral("pmnuFormularsammlung"));
        QVERIFY(a);
        // The start value -1 would remain if the dialog never opened. Capturing by reference works
        // because the dialog is answered while trigger() is still running.
        int kategorien = -1;
        presenter().answerDialog([&kategorien](QDialog *d) {
            kategorien = static_cast<TfrmZLFormularAuswahlDB *>(d)->tvFormulare->topLevelItemCount();
            return int(QDialog::Rejected);
        });
        a->trigger();
        QCOMPARE(presenter().shown(Shown::Dialog).last().objectName, QStringLiteral("frmZLFormularAuswahlDB"));
        QCOMPARE(kategorien, 3);
        QVERIFY(presenter().problems().isEmpty());
    }

    void browserLoeschen_data() { addEngineRows(); }
    void browserLoeschen()
    {
        KV_SCHULE(s);
        formular(QStringLiteral("Zeugnis NI GS"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QString(), QString());
        const int hs = formular(QStringLiteral("Zeugnis NI HS"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QString(), QString());
        formular(QStringLiteral("Zensurenliste"), QStringLiteral("FR3"), QStringLiteral("Zensurenlisten"), QString(), QString());
        formular(QStringLiteral("Brief"), QStringLiteral("WDV"), QString(), QString(), QString());
        TfrmZLFormularAuswahlDB w;
        w.Vorbereiten(QString(), hs, false);
        // The window is never shown, so isVisible() would be false for every button. isHidden()
        // tells that this one was hidden explicitly.
        QVERIFY(w.btOK->isHidden());

        // A read-only session changes nothing and says so.
        gProg->ReadOnly = true;
        w.AlleLoeschen();
        // Reset before the checks: a failing QCOMPARE returns at once and would leave the global
        // switch on for the tests that follow.
        gProg->ReadOnly = false;
        QCOMPARE(presenter().last().instruction, QStringLiteral("Schreibschutz aktiv"));
        QCOMPARE(anzahl(s), 4);

        // One template: asked first; "Abbrechen" keeps it.
        presenter().answerButton(2);
        // The template preselected by Vorbereiten(), Zeugnis NI HS, is still current and is the
        // one to be deleted.
        w.FormularLoeschen();
        QCOMPARE(anzahl(s), 4);
        presenter().answerButton(1);
        w.FormularLoeschen();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formular l\u00F6schen"));
        QCOMPARE(anzahl(s), 3);
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zensurenlisten: Zensurenliste | Zeugnis: Zeugnis NI GS | <ohne Kategorie>: Brief"));

        // A category, and the group of templates without one.
        QVERIFY(w.SelectKategorie(QStringLiteral("Zeugnis")));
        presenter().answerButton(1);
        // Zeugnis NI HS is already gone, so the category holds one template, and the message must
        // give that number in the singular.
        w.KategorieLoeschen();
        QCOMPARE(presenter().last().content, QStringLiteral("Alle Formulare der Gruppe \"Zeugnis\" werden gel\u00F6scht."
                                                            "<br><br>Gel\u00F6scht wird 1 Formular."));
        QCOMPARE(anzahl(s), 2);
        // With Zeugnis deleted, index 0 is Zensurenlisten and index 1 the group without a
        // category. It is picked by position, since its caption is no category stored in the
        // table.
        w.tvFormulare->setCurrentItem(w.tvFormulare->topLevelItem(1));
        presenter().answerButton(1);
        w.KategorieLoeschen();
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zensurenlisten: Zensurenliste"));

        // The whole collection.
        presenter().answerButton(1);
        // This command works on the whole table and does not depend on the selected node.
        w.AlleLoeschen();
        QCOMPARE(presenter().last().content, QStringLiteral("Die Komplette Formularsammlung mit allen Formularen wird gel\u00F6scht."
                                                            "<br><br>Gel\u00F6scht wird 1 Formular."));
        QCOMPARE(anzahl(s), 0);
        QVERIFY(w.lbHinweis->text().startsWith(QLatin1String("Die Formularsammlung ist leer.")));
        QVERIFY(presenter().problems().isEmpty());
    }

    void browserDateien_data() { addEngineRows(); }
    void browserDateien()
    {
        KV_SCHULE(s);
        TfrmZLFormularAuswahlDB w;
        w.Vorbereiten(QString(), 0, false);
        // An empty collection leaves nothing to export, so the command is off.
        QVERIFY(!w.pmnuSammlungExport->isEnabled());

        // A template file in: category and groups from its name, then selected.
        presenter().answerFile(s.caseFolder().write(QStringLiteral("Zeugnis NI GS Klasse 4.kvz"), "Vorlage 4"));
        w.DateiImportieren();
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zeugnis: Zeugnis NI GS Klasse 4"));
        const int id = w.FormularID();
        QVERIFY(id > 0);
        QCOMPARE(w.cbGruppeA->count(), 2); // "<Alle>", "NI"
        // An empty file is said, nothing stored.
        presenter().answerFile(s.caseFolder().write(QStringLiteral("Leer.kvz"), QByteArray()));
        w.DateiImportieren();
        QVERIFY(presenter().last().content.contains(QLatin1String("ist leer")));
        QCOMPARE(anzahl(s), 1);

        // And out again, under the template's name and type.
        QVERIFY(w.SelectFormular(id));
        // The path has no extension on purpose; the export adds .kvz, the template's type in lower
        // case.
        const QString ziel = s.caseFolder().file(QStringLiteral("raus"));
        presenter().answerFile(ziel);
        w.DateiExportieren();
        QVERIFY(presenter().shown(Shown::SaveFile).last().caption == u"Formulardatei speichern unter");
        QFile f(ziel + QStringLiteral(".kvz"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Vorlage 4"));

        // A new list template: the properties first, a blank report as content.
        presenter().answerDialog([](QDialog *d) {
            auto *p = static_cast<TfrmDLGFormulareigenschaften *>(d);
            // QCOMPARE cannot be used in a lambda that returns an int, as it leaves with an empty
            // return. A mismatch is reported as Rejected instead: no template is created and the
            // checks after NeuesFormular() fail.
            if (p->cbTyp->currentText() != u"FR3" || p->cbKategorie->currentText() != u"Zeugnis")
                return int(QDialog::Rejected);
            // Saving with a faulty name must not close the dialog. Were the result already
            // Accepted here, the answer turns it into Rejected to make the test fail.
            p->btSpeichern->click(); // no name yet: said, the dialog stays
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Rejected);
            p->eName->setText(QStringLiteral("Zeugnis NI GS Klasse 4")); // taken in collection 1
            p->btSpeichern->click();
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Rejected);
            p->eName->setText(QStringLiteral("Notenliste"));
            p->cbKategorie->setCurrentText(QStringLiteral("Zensurenlisten"));
            p->btSpeichern->click();
            return d->result();
        });
        w.NeuesFormular(QStringLiteral("FR3"));
        // The import's note, the empty file, the missing name, the name taken.
        QCOMPARE(presenter().messageCount(), 4);
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zensurenlisten: Notenliste | Zeugnis: Zeugnis NI GS Klasse 4"));
        const int liste = w.FormularID();
        // The blank report is markup, so a "<" shows that real content was stored and not an empty
        // blob.
        QVERIFY(gFormularsammlung->FormularDaten(liste).contains("<"));
        QCOMPARE(gFormularsammlung->GetAFormularDatenFromID(liste), liste);
        QCOMPARE(gFormularsammlung->AFormular.Typ, QStringLiteral("FR3"));

        // Its properties changed: remark and school form stored, date of change set.
        presenter().answerDialog([](QDialog *d) {
            auto *p = static_cast<TfrmDLGFormulareigenschaften *>(d);
            if (p->eName->text() != u"Notenliste")
                return int(QDialog::Rejected);
            p->cbGruppeB->setCurrentText(QStringLiteral("GS"));
            p->findChild<QPlainTextEdit *>(QStringLiteral("eBemerkung"))->setPlainText(QStringLiteral("f\u00FCr Klasse 4"));
            p->btSpeichern->click();
            return d->result();
        });
        w.Eigenschaften();
        // Loads the row afresh, so the checks see what was stored and not what the dialog left in
        // the shared record.
        QCOMPARE(gFormularsammlung->GetAFormularDatenFromID(liste), liste);
        QCOMPARE(gFormularsammlung->AFormular.GruppeB, QStringLiteral("GS"));
        QCOMPARE(gFormularsammlung->AFormular.Bemerkung, QStringLiteral("f\u00FCr Klasse 4"));
        QVERIFY(gFormularsammlung->AFormular.DatumB.isValid());
        QCOMPARE(w.FormularID(), liste);
        QVERIFY(presenter().problems().isEmpty());
    }

    void exportDialog_data() { addEngineRows(); }
    void exportDialog()
    {
        KV_SCHULE(s);
        formular(QStringLiteral("Zeugnis NI GS"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QStringLiteral("NI"),
                 QStringLiteral("GS"));
        formular(QStringLiteral("Zeugnis HE GS"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QStringLiteral("HE"),
                 QStringLiteral("GS"));
        formular(QStringLiteral("Liste NI"), QStringLiteral("FR3"), QStringLiteral("Zensurenlisten"), QStringLiteral("NI"),
                 QString());
        const QString datei = s.caseFolder().file(QStringLiteral("sammlung"));

        // Only the NI report cards; the file name gets its extension.
        presenter().answerDialog([](QDialog *d) {
            auto *e = static_cast<TfrmDLGFormularsammlungExport *>(d);
            // Checks the presets first: the collection number and "<Alle>" at the top of the
            // categories. A mismatch ends in Rejected, which makes ExportFile() return something
            // other than 1.
            if (e->cbSammlung->currentText() != u"1" || e->cbKategorie->itemText(0) != u"<Alle>")
                return int(QDialog::Rejected);
            // Of the three templates, Zeugnis HE GS fails on the state and Liste NI on the type,
            // so one is left.
            e->cbGruppeA->setCurrentText(QStringLiteral("NI"));
            e->cbTyp->setCurrentText(QStringLiteral("KVZ"));
            e->btSpeichern->click();
            return d->result();
        });
        presenter().answerFile(datei);
        // The result is the number of templates written. The path was given without an extension,
        // so the file is opened below with .db added.
        QCOMPARE(gFormularsammlung->ExportFile(), 1);
        QVERIFY(presenter().shown(Shown::SaveFile).last().caption == u"Formularsammlung speichern unter...");
        QCOMPARE(db::Connection::openPlainFile(datei + QStringLiteral(".db"), true)
                     ->scalar(QStringLiteral("SELECT Name FROM Formulare")).toString(),
                 QStringLiteral("Zeugnis NI GS"));

        // A choice without templates writes nothing; a cancelled file dialog keeps the dialog open.
        presenter().answerDialog([](QDialog *d) {
            auto *e = static_cast<TfrmDLGFormularsammlungExport *>(d);
            // No template in this test is marked, so this filter matches nothing.
            e->cbNurMarkierte->setChecked(true);
            // File answers are used in the order they were queued. This click gets the empty path,
            // a cancelled file dialog, and must leave the export dialog open; the second click
            // gets leer.db.
            e->btSpeichern->click();
            if (d->result() == QDialog::Accepted)
                return int(QDialog::Rejected);
            e->btSpeichern->click();
            return d->result();
        });
        presenter().answerFile(QString());
        presenter().answerFile(s.caseFolder().file(QStringLiteral("leer.db")));
        QCOMPARE(gFormularsammlung->ExportFile(), 0);
        QVERIFY(!QFile::exists(s.caseFolder().file(QStringLiteral("leer.db"))));
        QVERIFY(presenter().last().content.startsWith(QLatin1String("Es gibt keine Formulare")));
        presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); });
        // Cancelling gives -1, which keeps it apart from 0, an export that found no templates.
        QCOMPARE(gFormularsammlung->ExportFile(), -1);

        // Read in through the browser's command.
        s.db().exec(QStringLiteral("DELETE FROM Formulare"));
        TfrmZLFormularAuswahlDB w;
        w.Vorbereiten(QString(), 0, false);
        presenter().answerFile(datei + QStringLiteral(".db"));
        // The file holds only the one template exported at the start, so the other two do not come
        // back.
        w.SammlungImportieren();
        QCOMPARE(presenter().last().instruction, QStringLiteral("Formularsammlung eingelesen"));
        QCOMPARE(baum(w.tvFormulare), QStringLiteral("Zeugnis: Zeugnis NI GS"));
        QVERIFY(presenter().problems().isEmpty());
    }

    void bilder()
    {
        // Produces pictures for a person to look at and compares nothing, so it runs only when the
        // variable is set.
        if (qEnvironmentVariableIsEmpty("KV_SHOTS"))
            QSKIP("KV_SHOTS not set");
        SchoolDatabase s(SchoolDatabase::Where::Local);
        QVERIFY(gFormularsammlung->Setup());
        s.db().exec(QStringLiteral("DELETE FROM Formulare"));
        const int id = formular(QStringLiteral("Zeugnis NI GS Klasse 3"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"),
                                QStringLiteral("NI"), QStringLiteral("GS"));
        formular(QStringLiteral("Zeugnis NI GS Klasse 4"), QStringLiteral("KVZ"), QStringLiteral("Zeugnis"), QStringLiteral("NI"),
                 QStringLiteral("GS"));
        formular(QStringLiteral("Zensurenliste HE"), QStringLiteral("FR3"), QStringLiteral("Zensurenlisten"),
                 QStringLiteral("HE"), QString());
        formular(QStringLiteral("Elternbrief"), QStringLiteral("WDV"), QString(), QString(), QString());
        TfrmZLFormularAuswahlDB w;
        w.Vorbereiten(QStringLiteral("Zeugnis"), id, true);
        w.tvFormulare->expandAll();
        w.show();
        // Lets the window handle its pending layout and paint events; without this the picture
        // could be taken before anything is drawn.
        QApplication::processEvents();
        shot(&w, "formularsammlung");

        // Loads the template into the shared record, which is then handed to the properties
        // dialog.
        gFormularsammlung->GetAFormularDatenFromID(id);
        TfrmDLGFormulareigenschaften p;
        presenter().answerDialog([](QDialog *d) {
            d->show();
            QApplication::processEvents();
            shot(d, "formulareigenschaften");
            // Rejected closes the dialog without saving once the picture is taken.
            return int(QDialog::Rejected);
        });
        p.execute(gFormularsammlung->AFormular);
        TfrmDLGFormularsammlungExport e;
        presenter().answerDialog([](QDialog *d) {
            d->show();
            QApplication::processEvents();
            shot(d, "formularsammlung-export");
            return int(QDialog::Rejected);
        });
        e.execute(1);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included in this
// same file, after the class.
KV_TEST_MAIN(TestFormularsammlung)
#include "tst_formularsammlung.moc"
