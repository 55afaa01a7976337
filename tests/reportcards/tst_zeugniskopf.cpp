// The report-card header editor and the letterhead editor over the settings store.

#include "core/Data.h"
#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Fields.h"
#include "platform/wp/Formats.h"
#include "records/ZLSchule.h"
#include "reportcards/fZeugniskopf.h"
#include "support/SchoolDatabase.h"
#include "support/ScriptedPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace kvtest;

// Opens the test school on the engine of the current data row, so the case needs a _data function
// that calls addEngineRows. The macro declares a local variable and contains a QVERIFY, which
// returns from the function on failure; it therefore belongs directly in the body of a void test
// function and not behind an if without braces.
#define KV_SCHULE(name)                                                                                          \
    KV_ENGINE_ROW();                                                                                             \
    SchoolDatabase name(serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local);             \
    QVERIFY(name.isOpen())

namespace {

// Reads a stored header straight from the settings store, past the windows. An entry that does not
// exist gives an empty string, so "nothing stored" can be compared directly.
QString blob(const char *kategorie)
{
    return gOptions->ReadDBBLB(QLatin1String(kategorie), QStringLiteral("Standardkopf"), QString());
}

// A header with a paragraph style, as native text.
QString kopfMitStil()
{
    wp::Document doc;
    wp::Style s;
    s.name = QStringLiteral("Kopf");
    s.charFormat.setFontPointSize(18);
    // The style is put into the document before the builder refers to it by name. The size 18
    // exists only in the style, while the bold below is direct formatting; this is what lets
    // kopfdatei see that bold survives when the styles are dropped.
    doc.setStyle(s);
    wp::Builder(doc).styled(QStringLiteral("Kopf")).bold(QStringLiteral("Schule am See"));
    return QString::fromUtf8(wp::save(doc));
}

// Plain text of the body, without formatting, for comparing what a header says.
QString text(wp::Editor *e)
{
    return e->wpDocument().body()->toPlainText();
}

} // namespace

// Checks both editors against the settings store: what opening shows, what saving leaves behind
// and what cancelling takes back. DatabaseSettings, gSchule and gProg are global, so values
// changed in a case have to be put back before it ends.
class TestZeugniskopf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every data row too, so no queued answer or message is carried over.
    void cleanup() { presenter().clear(); }

    void leereDatenbank_data() { addEngineRows(); }
    void leereDatenbank()
    {
        KV_SCHULE(s);
        // Set before Vorbereiten, which has no stored header here and builds one from the name of
        // the school.
        gSchule->schulname1 = QStringLiteral("Grundschule am Park");
        TfrmZeugniskopf kopf;
        kopf.Vorbereiten();
        QCOMPARE(text(kopf.wpt), QStringLiteral("Grundschule am Park"));
        QCOMPARE(kopf.eSchulname1->text(), QStringLiteral("Grundschule am Park"));
        QCOMPARE(kopf.wpt->wpDocument().pageSetup().marginTop, 0);
        TfrmWPTextBriefkopf brief;
        brief.Vorbereiten();
        QVERIFY(brief.wpt->wpDocument().isEmpty());
        QCOMPARE(brief.windowTitle(), QStringLiteral("Briefkopf [") + gProg->FAFileName + QLatin1Char(']'));
        // A legacy header file in the database folder stands in for the empty blob.
        if (!serverRow()) {
            wp::Document alt;
            wp::Builder(alt).text(QStringLiteral("Alter Briefkopf"));
            QVERIFY(wp::saveFile(alt, QDir(dmData->GetDBDir()).filePath(QStringLiteral("Briefkopf.wdv"))));
            // The same window is prepared a second time. Nothing has been saved in between, so the
            // store is still empty and the text can only come from the file.
            brief.Vorbereiten();
            QCOMPARE(text(brief.wpt), QStringLiteral("Alter Briefkopf"));
        }
    }

    // "Speichern" stores names, header (without styles) and the page choice; cancelling stores nothing.
    void speichernUndAbbrechen_data() { addEngineRows(); }
    void speichernUndAbbrechen()
    {
        KV_SCHULE(s);
        // A known starting value, so that a page choice left behind by the cancelled window is
        // noticed.
        DatabaseSettings.EigenerZeugniskopf = false;
        {
            TfrmZeugniskopf kopf;
            kopf.Vorbereiten();
            kopf.pgc->setCurrentWidget(kopf.tbsEigenerKopf);
            // The window is not shown, so isVisible would be false for every child. isVisibleTo
            // asks whether the button would be seen if the window were.
            QVERIFY(kopf.btLoeschen->isVisibleTo(&kopf));
            kopf.DokumentSetzen(kopfMitStil());
            presenter().answerDialog([](QDialog *) { return int(QDialog::Rejected); }); // the chooser's preview
            kopf.Vorschau();
            // The preview really writes the unsaved header to the store, so cancelling has to undo
            // this write and not merely discard the editor.
            QVERIFY(blob(ZeugniskopfKategorie).contains(QLatin1String("Schule am See")));
            // Called through QDialog, where reject is public. It is virtual, so an override in the
            // window still runs.
            static_cast<QDialog &>(kopf).reject();
        }
        // Nothing stays: not the preview's header, not the page choice.
        QCOMPARE(blob(ZeugniskopfKategorie), QString());
        QVERIFY(!DatabaseSettings.EigenerZeugniskopf);

        TfrmZeugniskopf kopf;
        kopf.Vorbereiten();
        // This page choice is what Speichern turns into EigenerZeugniskopf = true.
        kopf.pgc->setCurrentWidget(kopf.tbsEigenerKopf);
        kopf.DokumentSetzen(kopfMitStil());
        kopf.eSchulname2->setText(QStringLiteral("Zweite Zeile"));
        kopf.eOhneZeugniskopfSpeichern->setChecked(true);
        QVERIFY(kopf.Speichern());
        QVERIFY(DatabaseSettings.EigenerZeugniskopf);
        QVERIFY(DatabaseSettings.OhneZeugniskopfSpeichern);
        QCOMPARE(gSchule->schulname2, QStringLiteral("Zweite Zeile"));
        wp::Document gespeichert;
        QVERIFY(wp::load(gespeichert, blob(ZeugniskopfKategorie).toUtf8()));
        // kopfMitStil put one style in, so an empty list shows that saving removed it while the
        // text stayed.
        QVERIFY(gespeichert.styles().isEmpty());
        QVERIFY(gespeichert.body()->toPlainText().contains(QLatin1String("Schule am See")));
        // Both settings are global and go back to false for the cases that follow.
        DatabaseSettings.EigenerZeugniskopf = false;
        DatabaseSettings.OhneZeugniskopfSpeichern = false;

        // A read-only school takes nothing.
        gProg->ReadOnly = true;
        kopf.Loeschen();
        QVERIFY(!kopf.Speichern());
        gProg->ReadOnly = false;
        QVERIFY(blob(ZeugniskopfKategorie).contains(QLatin1String("Schule am See")));
    }

    void briefkopf_data() { addEngineRows(); }
    void briefkopf()
    {
        KV_SCHULE(s);
        TfrmWPTextBriefkopf brief;
        brief.Vorbereiten();
        brief.wpt->insertText(QStringLiteral("Mein Brief"));
        // No own header is stored yet, so taking it over fails, and the text already typed must
        // survive the attempt.
        QVERIFY(!brief.ZeugniskopfUebernehmen());
        QVERIFY(presenter().last().content.contains(QLatin1String("Es ist kein eigener Zeugniskopf vorhanden.")));
        QCOMPARE(text(brief.wpt), QStringLiteral("Mein Brief"));
        // Writes the header directly to the store, so the letterhead window finds one without the
        // other editor being opened.
        QVERIFY(KopfSchreiben(QLatin1String(ZeugniskopfKategorie), kopfMitStil()));
        QVERIFY(brief.ZeugniskopfUebernehmen());
        // The header replaces the typed text and is not added to it.
        QCOMPARE(text(brief.wpt), QStringLiteral("Schule am See"));
        brief.Loeschen();
        // Deleting leaves the default text "Briefkopf" behind, not an empty page, so the save that
        // follows stores something.
        QCOMPARE(text(brief.wpt), QStringLiteral("Briefkopf"));
        QVERIFY(brief.Speichern());
        QCOMPARE(blob(BriefkopfKategorie).isEmpty(), false);
        // A new window has to read from the store, which shows that the text was really saved.
        TfrmWPTextBriefkopf wieder;
        wieder.Vorbereiten();
        QCOMPARE(text(wieder.wpt), QStringLiteral("Briefkopf"));
    }

    // A header file holds no paragraph styles; read back it shows its direct formatting.
    void kopfdatei_data() { addEngineRows(); }
    void kopfdatei()
    {
        KV_SCHULE(s);
        TfrmZeugniskopf kopf;
        kopf.Vorbereiten();
        kopf.DokumentSetzen(kopfMitStil());
        const QString datei = s.caseFolder().file(QStringLiteral("Zeugniskopf-1.wdv"));
        // The file name is queued first, because DateiSpeichern asks for it while it runs.
        presenter().answerFile(datei);
        QVERIFY(kopf.DateiSpeichern(QStringLiteral("Zeugniskopfdatei speichern unter"), QStringLiteral("Zeugniskopf-1.wdv"),
                                    QStringLiteral("Zeugniskopfdatei (*.wdv)|*.wdv")));
        wp::Document d;
        QVERIFY(wp::loadFile(d, datei));
        QVERIFY(d.styles().isEmpty());
        QTextCursor c(d.body());
        // charFormat describes the character before the cursor, so the cursor moves past the first
        // letter to read that letter's format.
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(Musterkoepfe(s.caseFolder().path()).contains(QStringLiteral("Zeugniskopf-1.wdv")));
    }

    // The shipped sample headers: listed with their sub-folders, each a header
    // whose school fields take the school's names.
    void musterkoepfe()
    {
        const QStringList liste = Musterkoepfe(QStringLiteral(KV_MUSTERKOEPFE_DIR));
        // Names are relative to the folder, use slashes and come in a fixed order, sub-folder
        // first. A sample added to the folder has to be added here as well.
        QCOMPARE(liste, (QStringList{QStringLiteral("Mit Wappen/Wappen links.wdv"), QStringLiteral("Mit Wappen/Wappen rechts.wdv"),
                                     QStringLiteral("Schulname mit Anschrift.wdv"), QStringLiteral("Schulname zentriert.wdv")}));
        for (const QString &name : liste) {
            wp::Document d;
            QVERIFY2(wp::loadFile(d, QDir(QStringLiteral(KV_MUSTERKOEPFE_DIR)).filePath(name)), qPrintable(name));
            QVERIFY2(wp::fieldExists(d, QStringLiteral("Schulname1@schule")), qPrintable(name));
            QVERIFY2(!d.body()->toPlainText().contains(QLatin1Char('{')), qPrintable(name));
            // The school name gets a value and every other field an empty text, so the name found
            // afterwards must come from the field and not from text fixed in the sample.
            wp::merge(d, [](const wp::Range &f) -> std::optional<QString> {
                if (f.name == u"Schulname1@schule")
                    return QStringLiteral("Grundschule am See");
                return QString();
            });
            QVERIFY2(d.body()->toPlainText().contains(QLatin1String("Grundschule am See")), qPrintable(name));
        }
    }

    void bilder()
    {
        const QString ordner = qEnvironmentVariable("KV_SHOTS");
        // Makes pictures for looking at, so without a target folder the case is skipped and not
        // failed.
        if (ordner.isEmpty())
            QSKIP("KV_SHOTS not set");
        // Opened directly on the local engine, since this case has no data rows for the macro to
        // read.
        SchoolDatabase s(SchoolDatabase::Where::Local);
        TfrmZeugniskopf kopf;
        kopf.Vorbereiten();
        QFile muster(QDir(QStringLiteral(KV_MUSTERKOEPFE_DIR)).filePath(QStringLiteral("Mit Wappen/Wappen links.wdv")));
        QVERIFY(muster.open(QIODevice::ReadOnly));
        kopf.DokumentSetzen(QString::fromUtf8(muster.readAll()));
        kopf.pgc->setCurrentWidget(kopf.tbsEigenerKopf);
        kopf.show();
        // Events are processed before each grab, so that the picture shows the page just chosen,
        // fully laid out.
        QApplication::processEvents();
        kopf.grab().save(ordner + QStringLiteral("/zeugniskopf-eigener.png"));
        kopf.pgc->setCurrentWidget(kopf.tbsStandardkopf);
        QApplication::processEvents();
        kopf.grab().save(ordner + QStringLiteral("/zeugniskopf-standard.png"));
        kopf.pgc->setCurrentWidget(kopf.tbsZusatz);
        QApplication::processEvents();
        kopf.grab().save(ordner + QStringLiteral("/zeugniskopf-zusatz.png"));
        TfrmWPTextBriefkopf brief;
        brief.Vorbereiten();
        brief.show();
        QApplication::processEvents();
        brief.grab().save(ordner + QStringLiteral("/briefkopf.png"));
    }
};

KV_TEST_MAIN(TestZeugniskopf)
#include "tst_zeugniskopf.moc"
