// The data-exchange window driven through its widgets: the choice boxes and
// switches, the password rule, a class written and read back through the
// import dialog, and the drive notices.

#include "core/ZLProg.h"
#include "exchange/fDatenaustausch.h"
#include "exchange/fDatenaustauschDLGImport.h"
#include "lists/fZLPreviewFR.h"
#include "platform/db/Connection.h"
#include "platform/report/Report.h"
#include "platform/os/VolumeWatcher.h"
#include "records/PupilsDB.h"
#include "records/ZLSchule.h"
#include "support/ScriptedPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace kvtest;

namespace {

// Returns the item texts in box order, so a comparison with a list checks the order of the entries
// as well as their wording. An empty box gives an empty list.
QStringList eintraege(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Points at the watcher made last and does not own it: whoever called the factory does. Each
// further window built overwrites it, so use it only while the window of the running test is
// alive.
os::FakeVolumeWatcher *gFake = nullptr;

} // namespace

// Each test builds the window or the dialog on a database of its own and works the real widgets.
// Dialogs are not clicked by hand: their answers are queued in presenter() beforehand and used up
// in the order the dialogs come.
class TestDatenaustauschFenster : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the factory before any test builds a window, so that arrivals and removals of
    // drives come from gFake and not from the machine the test runs on.
    void initTestCase()
    {
        os::VolumeWatcherFactory() = [] {
            auto w = std::make_unique<os::FakeVolumeWatcher>();
            // Has to be taken before the move in the return, which leaves w empty.
            gFake = w.get();
            return std::unique_ptr<os::VolumeWatcher>(std::move(w));
        };
    }
    void cleanup()
    {
        // Runs after each test and each data row. An answer left in the queue means that a dialog
        // the test counted on never came up.
        QCOMPARE(presenter().pendingAnswers(), 0);
        presenter().clear();
    }

    void laufwerke()
    {
        // Bit 0 stands for A, so bit 4 is E. The letter comes back with a colon and a trailing
        // space.
        QCOMPARE(os::DriveLettersFromMask(0b10000), QStringLiteral("E: "));
        // Bits 3 and 5 are D and F. With several bits set only the highest letter is reported, not
        // a list.
        QCOMPARE(os::DriveLettersFromMask((1u << 3) | (1u << 5)), QStringLiteral("F: "));
        QCOMPARE(os::DriveLettersFromMask(0), QString());
        QVERIFY(os::IsOnVolume(QStringLiteral("/media/stick/KV7/bin"), QStringLiteral("/media/stick")));
        // "/media/stick2" begins with the same characters as "/media/stick" but is another volume:
        // the comparison has to end at a path separator, not just match a prefix.
        QVERIFY(!os::IsOnVolume(QStringLiteral("/media/stick2/KV7"), QStringLiteral("/media/stick")));
        QVERIFY(!os::IsOnVolume(QStringLiteral("/usr/bin"), QStringLiteral("/media/stick")));
        // Every absolute path lies below the root, so "/" is ruled out on purpose. Otherwise any
        // program path would count as lying on the removed volume.
        QVERIFY(!os::IsOnVolume(QStringLiteral("/usr/bin"), QStringLiteral("/")));
        QVERIFY(os::IsOnVolume(QStringLiteral("E:/KV7"), QStringLiteral("E:")));
    }

    // Without pupils: "<Alle>" and "<M>" alone, no pupil; the switch rule.
    void leereSchule_data() { addEngineRows(); }
    void leereSchule()
    {
        KV_PUPILS_DB(s);
        TfrmDatenaustausch w(s.db());
        w.Vorbereiten();
        QCOMPARE(eintraege(w.cbSchuelerKlasse),
                 (QStringList{QStringLiteral("<Alle>"), QStringLiteral("<M>")}));
        QCOMPARE(eintraege(w.cbSchuelerStufe), QStringList{QStringLiteral("<Alle>")});
        QCOMPARE(w.lbAnzSchueler->text(), QStringLiteral("0 Schüler"));
        QVERIFY(w.btSave->isEnabled());
        QCOMPARE(w.ePasswort->echoMode(), QLineEdit::Password);
        // Uses click() and not setChecked(), because only click() also emits clicked, as a user
        // would. The state is read right before each click, so a box that another box's handler
        // has already cleared is not ticked again.
        for (QCheckBox *cb : w.tbsExport->findChildren<QCheckBox *>())
            if (cb->isChecked())
                cb->click();
        QVERIFY(!w.btSave->isEnabled());
        QVERIFY(!w.btExportAlleKlassen->isEnabled());
        // Starting from nothing ticked, this choice brings the one it depends on with it. The next
        // pair follows the same rule.
        w.cbVorzeugnisse->click();
        QVERIFY(w.cbZeugnisse->isChecked());
        w.cbEinzelnotenFormular->click();
        QVERIFY(w.cbEinzelnoten->isChecked());
        // The ticks just set are enough to bring the save button back, so it follows the choice in
        // both directions.
        QVERIFY(w.btSave->isEnabled());

        // A stick arrives and goes; only the program's own volume would close the window.
        gFake->arrive(QStringLiteral("/media/stick"));
        QCOMPARE(w.lbUSBDrive->text(), QStringLiteral("Laufwerk /media/stick eingelegt"));
        // The arriving stick becomes the export folder at once, and its removal has to empty the
        // folder again, or the next export would aim at a path that is gone.
        QCOMPARE(w.FExportDir, QStringLiteral("/media/stick"));
        // The window must be on screen before the removal; a window never shown would fail the
        // isVisible() check below even if nothing had closed it.
        w.show();
        gFake->remove(QStringLiteral("/media/stick"));
        QCOMPARE(w.lbUSBDrive->text(), QStringLiteral("Laufwerk /media/stick entfernt"));
        QVERIFY(w.FExportDir.isEmpty());
        QVERIFY(w.isVisible());
    }

    // The three previews list what the file holds under its name; a part the file
    // lacks has no preview, a part it cannot answer says so.
    void vorschauen_data() { addEngineRows(); }
    void vorschauen()
    {
        KV_PUPILS_DB(s);
        // A decoy in the school's own database: if a preview read from there and not from the
        // file, Bode would turn up in its text.
        s.pupil(QStringLiteral("Bode"), QStringLiteral("Bert"), QStringLiteral("4b"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("Klasse 3a.kvdat"));
        // The file is made by hand and without a password, since the dialog takes a connection
        // that is already open. That allows tables the export itself would not write, like the
        // crippled one below.
        auto datei = db::Connection::openPlainFile(pfad);
        datei->exec(QStringLiteral("CREATE TABLE Schueler (ID INTEGER, Name TEXT, Vorname TEXT, Klasse TEXT, "
                                   "Schulform TEXT, Stufe INTEGER, Geburtsdatum DATE, SNR TEXT, Geschlecht TEXT)"));
        datei->exec(QStringLiteral("INSERT INTO Schueler VALUES (1, 'Albers', 'Anna', '3a', 'GS', 3, '2015-04-01', "
                                   "'17', 'W')"));
        datei->exec(QStringLiteral("CREATE TABLE Notensammlung (ID INTEGER, SID INTEGER, SJ INTEGER, HJ INTEGER, "
                                   "SNAME TEXT, SVORNAME TEXT, SGEBDATUM DATE, FachKZ TEXT, Note TEXT, Kurs TEXT, "
                                   "Text TEXT, Anmerkung TEXT, FachName TEXT)"));
        datei->exec(QStringLiteral("INSERT INTO Notensammlung VALUES (1, 1, 2024, 1, 'Albers', 'Anna', '2015-04-01', "
                                   "'D', '2', '', 'liest gern', '', '')"));
        // A table by the right name that lacks the columns the preview asks for.
        datei->exec(QStringLiteral("CREATE TABLE Zeugnisse (ID INTEGER)"));

        // The buttons go by whether the table exists, not by its columns. Zeugnisse has nothing
        // but an ID, yet its button is on, and the lack shows only when it is clicked.
        TfrmDatenaustauschDLGImport dlg(*datei, pfad);
        QVERIFY(dlg.btVorschauSchuelerdaten->isEnabled());
        QVERIFY(dlg.btVorschauNotensammlung->isEnabled());
        QVERIFY(dlg.btVorschauZeugnisse->isEnabled());

        // Queues the answer first and clicks afterwards, because the click returns only when the
        // preview has been closed. The callback gathers the text of every object on every prepared
        // page, and the result is joined with bars. A dialog of another type is answered with -1
        // and leaves the text empty, so the contains() checks that follow fail.
        auto vorschau = [](QPushButton *knopf) {
            QStringList alles;
            presenter().answerDialog([&alles](QDialog *d) {
                auto *w = qobject_cast<TfrmPreviewFR *>(d);
                if (!w)
                    return -1;
                for (const report::PreparedPage &p : w->Report().prepared().pages)
                    for (const report::PreparedObject &o : p.objects)
                        alles << o.text;
                return 1;
            });
            knopf->click();
            return alles.join(QLatin1Char('|'));
        };
        const QString schueler = vorschau(dlg.btVorschauSchuelerdaten);
        QVERIFY2(schueler.contains(QStringLiteral("Schülerstammdaten in \"Klasse 3a.kvdat\"")), qPrintable(schueler));
        // The file's pupil, never the school's pupil of the same ID.
        QVERIFY2(schueler.contains(QStringLiteral("Albers")), qPrintable(schueler));
        QVERIFY2(!schueler.contains(QStringLiteral("Bode")), qPrintable(schueler));
        const QString noten = vorschau(dlg.btVorschauNotensammlung);
        QVERIFY2(noten.contains(QStringLiteral("Notensammlung in \"Klasse 3a.kvdat\"")), qPrintable(noten));
        // SJ 2024 and HJ 1 in the row are printed as a school year and a half-year in words.
        QVERIFY2(noten.contains(QStringLiteral("2024/2025 1. Halbjahr")), qPrintable(noten));
        // Grade and text share one report object, the grade on the first line, hence the line
        // break inside the expected string.
        QVERIFY2(noten.contains(QStringLiteral("2\nliest gern")), qPrintable(noten));
        // The stored date 2015-04-01 is printed without leading zeros.
        QVERIFY2(noten.contains(QStringLiteral("Albers, Anna 1.4.2015")), qPrintable(noten));

        // No answer is queued here because no preview may open. The refusal is a plain message and
        // therefore the last thing the presenter recorded.
        dlg.btVorschauZeugnisse->click();
        const Shown &meldung = presenter().shown().last();
        QCOMPARE(meldung.kind, Shown::Message);
        // Headline and body are joined before the search, so the check holds whichever of the two
        // carries the sentence.
        QVERIFY((meldung.instruction + meldung.content)
                    .contains(QStringLiteral("Die ausgewählte Datei enthält keine verwendbaren Zeugnisse.")));

        // The choice page: grades go straight into the cards unless unticked, the cards
        // must exist; the hint and the warning show with the parts that need them.
        dlg.btnOKClick();
        QVERIFY(dlg.cbNotenInZeugnisformulare->isChecked());
        QCOMPARE(dlg.cbNotenInZeugnisformulare->text(), QStringLiteral(" Noten direkt in die Zeugnisformulare einfügen"));
        auto *hinweis = dlg.findChild<QLabel *>(QStringLiteral("lbHinweisDatenimport"));
        auto *warnung = dlg.findChild<QLabel *>(QStringLiteral("imWarnungImportZeugnis"));
        auto *angelegt = dlg.findChild<QLabel *>(QStringLiteral("lbNotenInZeugnisformulare"));
        QVERIFY(hinweis && warnung && angelegt);
        QCOMPARE(angelegt->text(), QStringLiteral("(Zeugnisse müssen bereits angelegt sein)"));
        // The dialog has never been shown, so isVisible() would be false for all widgets.
        // isHidden() tells whether the widget itself was hidden, which is what the rules here
        // decide.
        QVERIFY(hinweis->isHidden() && warnung->isHidden() && angelegt->isHidden());
        QVERIFY(dlg.cbImportTextInsertAfter->isHidden());
        dlg.cbImportNotensammlung->click();
        QVERIFY(!angelegt->isHidden() && !dlg.cbNotenInZeugnisformulare->isHidden());
        QVERIFY(!dlg.cbImportTextInsertAfter->isHidden());
        QCOMPARE(dlg.cbImportTextInsertAfter->text(), QStringLiteral(" Inhalt von Textfeldern an vorhandenen Text anfügen"));
        // Ticking grades brings the hint but not the warning, which shows that the two are
        // switched separately.
        QVERIFY(!hinweis->isHidden() && warnung->isHidden());
        QVERIFY(hinweis->text().startsWith(QStringLiteral("Zeugnisse, Noten und andere Daten werden nur für Schüler")));
        // Appending to existing text has a meaning only where grades go into the cards. With that
        // unticked the append box disappears, and Optionen() has to report the same state.
        dlg.cbNotenInZeugnisformulare->click();
        QVERIFY(dlg.cbImportTextInsertAfter->isHidden());
        QVERIFY(!dlg.Optionen().NotenInFormulare);
        dlg.cbImportNotensammlung->click();
        QVERIFY(hinweis->isHidden());
        dlg.cbImportSchuelerdaten->click();
        // Index 0 is the cautious kind of import: new pupils are added and known ones stay as they
        // are. The text under the box has to say so.
        dlg.cbSchuelerImportArt->setCurrentIndex(0);
        QCOMPARE(dlg.lbHinweisSchuelerdaten->text(), QStringLiteral("• Neue Schüler werden hinzugefügt,\n• Die "
                                                                    "Schülerstammdaten vorhandener Schülern bleiben "
                                                                    "unverändert"));

        // Without grades the grade preview is off, as is the choice of single grades.
        datei->exec(QStringLiteral("DROP TABLE Notensammlung"));
        // A new dialog on the same connection, because the parts the file offers have to be judged
        // again after the table was dropped.
        TfrmDatenaustauschDLGImport ohne(*datei, pfad);
        QVERIFY(!ohne.btVorschauNotensammlung->isEnabled());
        QVERIFY(!ohne.cbImportNotensammlung->isEnabled());
    }

    // The office writes class 3a; the same database reads the file back with new data.
    void schreibenUndLesen_data() { addEngineRows(); }
    void schreibenUndLesen()
    {
        KV_PUPILS_DB(s);
        // Year and half-year of the school go into the suggested file name checked further down.
        gSchule->Schuljahr = QStringLiteral("2024/2025");
        gSchule->Halbjahr = 1;
        s.pupil(QStringLiteral("Albers"), QStringLiteral("Anna"), QStringLiteral("3a"),
                {{QStringLiteral("Geburtsdatum"), QDate(2015, 3, 1)}});
        s.pupil(QStringLiteral("Brandt"), QStringLiteral("Ben"), QStringLiteral("4b"));
        s.pupil(QStringLiteral("Lenz"), QStringLiteral("Lea"), QStringLiteral("<AB>"));
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("3a.kvdat"));

        TfrmDatenaustausch w(s.db());
        // Nothing has been created under this path, so the forms installed on the machine cannot
        // change what the export finds.
        w.FFormularOrdner = dir.filePath(QStringLiteral("formulare"));
        w.Vorbereiten();
        const QStringList klassen = eintraege(w.cbSchuelerKlasse);
        QCOMPARE(klassen.mid(0, 2), (QStringList{QStringLiteral("<Alle>"), QStringLiteral("<M>")}));
        // Only the two fixed entries have a set place at the top. The classes behind them are
        // compared as sets, so their order is left open here.
        QCOMPARE(QSet<QString>(klassen.begin() + 2, klassen.end()),
                 (QSet<QString>{QStringLiteral("3a"), QStringLiteral("4b"), QStringLiteral("<AB>")}));
        w.cbSchuelerKlasse->setCurrentText(QStringLiteral("3a"));
        // Called by hand because setCurrentText() is a change by the program and does not emit
        // activated. Of the three pupils only Anna is in 3a, hence the count of 1.
        w.UpdateSelectionCount();
        QCOMPARE(w.lbAnzSchueler->text(), QStringLiteral("1 Schüler"));
        if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
            w.show();
            w.grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/datenaustausch.png"));
        }

        // No password, then two that differ: a reason each, no dialog, no file.
        QVERIFY(!w.btSaveClick());
        QVERIFY(presenter().shown().last().content.contains(QStringLiteral("kein \"Dateikennwort\"")));
        // No file name is queued yet, so both refusals must come before the file dialog is
        // reached.
        w.ePasswort->setText(QStringLiteral("geheim"));
        w.ePasswortWiederholung->setText(QStringLiteral("geheim!"));
        QVERIFY(!w.btSaveClick());
        w.ePasswortWiederholung->setText(QStringLiteral("geheim"));
        w.eErstellername->setText(QStringLiteral("Sekretariat"));
        presenter().answerFile(pfad);
        QVERIFY(w.btSaveClick());
        // The presenter keeps the suggested path as the title of the save dialog. Its last part is
        // made of the year and half-year (S2024-1), the first six letters of the author
        // (Sekretariat gives Sekret) and the chosen class.
        QString vorschlag;
        for (const Shown &sh : presenter().shown())
            if (sh.kind == Shown::SaveFile)
                vorschlag = sh.title;
        QCOMPARE(vorschlag.section(QLatin1Char('/'), -1), QStringLiteral("KVDaten_S2024-1_Sekret_3a.kvdat"));
        QVERIFY(QFile::exists(pfad));
        QCOMPARE(w.pgc->currentWidget(), w.tbsMessage);
        QVERIFY(w.eMessage->toPlainText().contains(QStringLiteral("* Schülerdaten gespeichert (1)")));

        // Read it back: Anna is known and stays; the old extension is refused first.
        presenter().answerFile(dir.filePath(QStringLiteral("alt.kvx")));
        // alt.kvx was never created: the refusal rests on the extension alone and comes before any
        // attempt to open the file or ask for a password.
        QVERIFY(!w.btImportClick());
        QCOMPARE(presenter().shown().last().instruction, QStringLiteral("Hinweis Datenaustauschfunktion"));
        // Any other name is tried as an exchange file and fails at opening, not with the hint.
        {
            // The surrounding block closes the file, so its 4096 bytes are on disk before the
            // import tries to open it.
            QFile notiz(dir.filePath(QStringLiteral("notiz.txt")));
            QVERIFY(notiz.open(QIODevice::WriteOnly));
            notiz.write(QByteArray(4096, 'x'));
        }
        presenter().answerFile(dir.filePath(QStringLiteral("notiz.txt")));
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
        QVERIFY(!w.btImportClick());
        QVERIFY(presenter().shown().last().content.contains(QStringLiteral("\"notiz.txt\" kann nicht geöffnet werden")));

        // With Anna gone from the database, the single Albers counted at the end can only have
        // come from the file.
        s.db().exec(QStringLiteral("DELETE FROM Schueler WHERE Name='Albers'"));
        presenter().answerFile(pfad);
        presenter().answerDialog([](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("geheim"));
            return int(QDialog::Accepted);
        });
        // Runs inside the import, after the password has opened the file. QVERIFY holds a bare
        // return and does not fit a callback returning int, so an unexpected dialog or offer is
        // rejected instead, and the checks after the import fail.
        presenter().answerDialog([](QDialog *d) {
            auto *dlg = qobject_cast<TfrmDatenaustauschDLGImport *>(d);
            if (!dlg)
                return int(QDialog::Rejected);
            // The file offers pupils, school data and templates, nothing else.
            if (!dlg->cbImportSchuelerdaten->isEnabled() || dlg->cbImportNotensammlung->isEnabled() ||
                !dlg->eText->toPlainText().contains(QStringLiteral("Klasse: 3a")))
                return int(QDialog::Rejected);
            dlg->btnOKClick();  // on to the choice page
            dlg->cbImportSchuelerdaten->click();
            if (!qEnvironmentVariableIsEmpty("KV_RENDER_DIR")) {
                dlg->show();
                dlg->grab().save(qEnvironmentVariable("KV_RENDER_DIR") + QStringLiteral("/datenaustauschimport.png"));
            }
            return int(QDialog::Accepted);
        });
        // Answers are used in the order queued: file, password, import dialog, summary. Leaving
        // one out would hand the wrong callback to the next dialog.
        presenter().answerDialog([](QDialog *) { return int(QDialog::Accepted); }); // the closing summary
        QVERIFY(w.btImportClick());
        QCOMPARE(s.count(QStringLiteral("Schueler"), QStringLiteral("Name='Albers'")), 1);
        QVERIFY(w.eMessage->toPlainText().contains(QStringLiteral("Schülerdaten eingelesen (1)")));
    }
};

KV_TEST_MAIN(TestDatenaustauschFenster)
#include "tst_datenaustauschfenster.moc"
