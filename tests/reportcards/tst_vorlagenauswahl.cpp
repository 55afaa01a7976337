// The document-template chooser, used as a teacher would: folders opened in the
// tree, a template picked at some depth, confirmed.

#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/wp/Builder.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "reportcards/fVorlagenAuswahl.h"
#include "reportcards/fZLWPTNotentabelleInsert.h"
#include "reportcards/fZLWPTTabelleAnkreuzfelder.h"
#include "support/ProgramGlobals.h"
#include "support/ScriptedPresenter.h"
#include "support/TestApp.h"
#include "TextbauDB.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QUrl>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace kvtest;

namespace {

// Saves a one-paragraph document to bytes, so each template written to the case folder is a
// loadable document whose text the preview check can look for.
QByteArray brief(const QString &text)
{
    wp::Document d;
    wp::Builder(d).text(text);
    return wp::save(d);
}

// The child of a node by its text; null when there is none.
QStandardItem *kind(QStandardItem *node, const QString &text)
{
    // Only direct children are compared, and the whole text must match, so deeper entries are
    // reached by chaining calls, folder by folder. With equal texts the first row wins.
    for (int r = 0; r < node->rowCount(); ++r)
        if (node->child(r)->text() == text)
            return node->child(r);
    return nullptr;
}

} // namespace

// Each test builds its own folder and chooser, but the presenter, the shell hook, the install
// service and gProg are shared. The presenter is cleared after every test; a test that replaces
// the hook or the service puts it back itself.
class TestVorlagenauswahl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function, a failed one included, so queued answers and
    // recorded messages don't reach the next test.
    void cleanup() { presenter().clear(); }

    // Opening folders through the tree view fills them; a template two levels
    // down is chosen with its preview, a double click confirms it.
    void vorlageImUnterordner()
    {
        CaseFolder dir;
        dir.write(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"), brief(QStringLiteral("Elternbrief")));
        dir.write(QStringLiteral("Dokumentvorlagen/Briefe/Einladung.wdv"), brief(QStringLiteral("Einladung")));
        // Two dots in the name on purpose: the tree shows "Elternbrief Fahrt", while FileName must
        // still end in "Elternbrief Fahrt.v2.wdv".
        dir.write(QStringLiteral("Dokumentvorlagen/Briefe/Klassenfahrt/Elternbrief Fahrt.v2.wdv"),
                  brief(QStringLiteral("Liebe Eltern der Klasse")));
        TfrmWPTextFormularsammlung w;
        w.Directory = dir.file(QStringLiteral("Dokumentvorlagen")) + QLatin1Char('/');
        // Queued before execute(), which runs it. The lambda returns int, so QVERIFY with its bare
        // return can't be used here: a failed check returns Rejected instead, and the QVERIFY on
        // execute() below fails.
        presenter().answerDialog([](QDialog *dlg) {
            auto *c = static_cast<TfrmWPTextFormularsammlung *>(dlg);
            QStandardItemModel *m = c->model();
            QStandardItem *briefe = kind(m->invisibleRootItem(), QStringLiteral("Briefe"));
            if (!briefe || !kind(briefe, QStringLiteral("Leeres Blatt")))
                return int(QDialog::Rejected);
            // Expanding replaces the placeholder with the folder's real content, hence exactly two
            // rows afterwards. The folder's children may only be fetched after this call; the item
            // of the folder itself stays valid.
            c->tree()->expand(briefe->index());
            // Sub-folders first, each with its placeholder, then the templates.
            if (briefe->rowCount() != 2 || briefe->child(0)->text() != u"Klassenfahrt" ||
                briefe->child(1)->text() != u"Einladung" || !kind(briefe->child(0), QStringLiteral("Leeres Blatt")))
                return int(QDialog::Rejected);
            QStandardItem *fahrt = briefe->child(0);
            c->tree()->expand(fahrt->index());
            // The name up to its first ".".
            QStandardItem *vorlage = kind(fahrt, QStringLiteral("Elternbrief Fahrt"));
            if (!vorlage || fahrt->rowCount() != 1)
                return int(QDialog::Rejected);
            // A folder is no choice; the placeholder below a closed one is the blank sheet.
            c->tree()->setCurrentIndex(fahrt->index());
            // A current folder must leave no path behind, otherwise OK could confirm something
            // that is not a template.
            if (c->btOK->isEnabled() || !c->FileName.isEmpty())
                return int(QDialog::Rejected);
            c->tree()->setCurrentIndex(vorlage->index());
            // isHidden() reports only an explicit hide, whereas isVisible() would also depend on
            // the window being on screen.
            if (!c->btOK->isEnabled() || c->preview()->isHidden() ||
                !c->preview()->wpDocument().body()->toPlainText().contains(QLatin1String("Liebe Eltern")))
                return int(QDialog::Rejected);
            // The signal is emitted directly, without mouse events. Its handler has to accept the
            // dialog at once, because result() is read in the next statement.
            emit c->tree()->doubleClicked(vorlage->index());
            return dlg->result();
        });
        QVERIFY(w.execute());
        QCOMPARE(QDir::cleanPath(w.FileName),
                 QDir::cleanPath(dir.file(QStringLiteral("Dokumentvorlagen/Briefe/Klassenfahrt/Elternbrief Fahrt.v2.wdv"))));
        QVERIFY(presenter().problems().isEmpty());
    }

    // "Neue Formulare installieren..." opens the update window and reads the tree again
    // afterwards; "Formularordner öffnen..." of both choosers shows the template folder
    // in the file manager. Without the update window the button is disabled.
    void installierenUndOrdner()
    {
        // Declared first and therefore destroyed last, after the choosers that are used while
        // gProg is set.
        ProgramGlobals programm;
        CaseFolder dir;
        dir.write(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"), brief(QStringLiteral("Elternbrief")));
        gProg->FTemplateDir = dir.file(QString());
        QStringList geoeffnet;
        // The hook set below captures a local list by reference, so the previous one is kept here
        // and must be back in place before the function ends.
        const auto shell = Shell().openUrl;
        Shell().openUrl = [&](const QString &url) {
            geoeffnet << url;
            return true;
        };
        // The service has to be null before the chooser is constructed, as the button's state is
        // read straight after construction.
        VorlagenAuswahlDienste().FormulareInstallieren = nullptr;
        {
            TfrmWPTextFormularsammlung ohne;
            QVERIFY(!ohne.findChild<QPushButton *>(QStringLiteral("btInstallieren"))->isEnabled());
        }
        int installiert = 0;
        // The file is written only during the click, so "Einladung" can appear in the model only
        // if the chooser reads the folder again after the service returns.
        VorlagenAuswahlDienste().FormulareInstallieren = [&](QWidget *) {
            ++installiert; // as the update window would: a new template arrives
            dir.write(QStringLiteral("Dokumentvorlagen/Einladung.wdv"), brief(QStringLiteral("Einladung")));
        };
        TfrmWPTextFormularsammlung w;
        w.Directory = dir.file(QStringLiteral("Dokumentvorlagen")) + QLatin1Char('/');
        w.BuildTree();
        QVERIFY(!kind(w.model()->invisibleRootItem(), QStringLiteral("Einladung")));
        auto *installieren = w.findChild<QPushButton *>(QStringLiteral("btInstallieren"));
        QVERIFY(installieren && installieren->isEnabled());
        QCOMPARE(installieren->text(), QStringLiteral(" Neue Formulare installieren..."));
        installieren->click();
        QCOMPARE(installiert, 1);
        QVERIFY(kind(w.model()->invisibleRootItem(), QStringLiteral("Einladung")));
        // This lambda refers to local variables too and must not stay registered beyond the test.
        VorlagenAuswahlDienste().FormulareInstallieren = nullptr;

        TfrmZLFormularAuswahlFR listen;
        // A braced list needs one common element type, hence the casts. Each chooser triggers its
        // action once, which gives the two equal URLs expected below.
        for (QDialog *d : {static_cast<QDialog *>(&w), static_cast<QDialog *>(&listen)}) {
            auto *ordner = d->findChild<QAction *>(QStringLiteral("pmnuFormularordner"));
            QVERIFY(ordner);
            QCOMPARE(ordner->text(), QStringLiteral("Formularordner \u00F6ffnen..."));
            ordner->trigger();
        }
        const QString url = QUrl::fromLocalFile(QFileInfo(gProg->TemplateDir()).absoluteFilePath()).toString();
        // Restored before the comparison, since a failing QCOMPARE leaves the function at once.
        Shell().openUrl = shell;
        QCOMPARE(geoeffnet, QStringList({url, url}));
    }

    // Deleting a template asks first, and Enter on the question keeps it.
    void loeschenFragtMitAbbrechen()
    {
        ProgramGlobals programm;
        QVERIFY(gProg);
        CaseFolder dir;
        dir.write(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"), brief(QStringLiteral("Elternbrief")));
        const QString datei = dir.file(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"));
        TfrmWPTextFormularsammlung w;
        w.Directory = dir.file(QStringLiteral("Dokumentvorlagen")) + QLatin1Char('/');
        w.BuildTree();
        QStandardItem *vorlage = kind(w.model()->invisibleRootItem(), QStringLiteral("Elternbrief"));
        QVERIFY(vorlage);
        w.tree()->setCurrentIndex(vorlage->index());
        QCOMPARE(QDir::cleanPath(w.FileName), QDir::cleanPath(datei));
        // Buttons count from 1: 2 is "Abbrechen", 1 deletes. The default button is 2 as well, so
        // Enter has the effect of this answer.
        presenter().answerButton(2);
        w.DeleteFormular();
        const auto &frage = presenter().last();
        QCOMPARE(frage.buttons, QStringList({QStringLiteral("Formular l\u00F6schen"), QStringLiteral("Abbrechen")}));
        QCOMPARE(frage.defaultButton, 2);
        QVERIFY(QFile::exists(datei));
        // Nothing is selected again before the second call: a cancelled question must keep the
        // template chosen.
        presenter().answerButton(1);
        w.DeleteFormular();
        QVERIFY(!QFile::exists(datei));
    }

    // Takes pictures for looking at and checks nothing, so it runs only on request through the
    // environment variable.
    void bilder()
    {
        if (qEnvironmentVariableIsEmpty("KV_SHOTS"))
            QSKIP("KV_SHOTS not set");
        CaseFolder dir;
        dir.write(QStringLiteral("Dokumentvorlagen/Elternbrief.wdv"), brief(QStringLiteral("Elternbrief")));
        dir.write(QStringLiteral("Dokumentvorlagen/Briefe/Einladung.wdv"), brief(QStringLiteral("Einladung zum Elternabend")));
        TfrmWPTextFormularsammlung w;
        w.Directory = dir.file(QStringLiteral("Dokumentvorlagen")) + QLatin1Char('/');
        w.BuildTree();
        w.tree()->expand(w.model()->item(1)->index());
        // child(0) is looked up after expanding, because the row there before was the placeholder.
        w.tree()->setCurrentIndex(w.model()->item(1)->child(0)->index());
        w.show();
        QApplication::processEvents();
        shot(&w, "dokumentvorlagen-auswahl");

        dir.write(QStringLiteral("Listen/Klassenlisten/Klassenliste.fr3"), "<report/>");
        dir.write(QStringLiteral("Listen/Klassenlisten/Klassenliste.kvl"), "x");
        dir.write(QStringLiteral("Listen/Zensurenlisten/Notenliste.kvl"), "x");
        TfrmZLFormularAuswahlFR fr;
        fr.RootDir = dir.file(QStringLiteral("Listen"));
        fr.Vorbereiten(QStringLiteral("Zensurenlisten"));
        fr.show();
        QApplication::processEvents();
        shot(&fr, "listenvorlagen-auswahl");

        // The two table generators beside them, on an empty template.
        wp::Editor ziel;
        TfrmZLWPTTabelleAnkreuzfelder ankreuz;
        // Both generators receive a pointer to the same editor, which is declared before them and
        // so outlives them.
        ankreuz.Vorbereiten(&ziel);
        ankreuz.show();
        QApplication::processEvents();
        shot(&ankreuz, "generator-ankreuzfelder");
        TfrmZLWPTNotentabelleInsert noten;
        noten.Vorbereiten(&ziel);
        noten.show();
        QApplication::processEvents();
        shot(&noten, "generator-notentabelle");
    }
};

KV_TEST_MAIN(TestVorlagenauswahl)
#include "tst_vorlagenauswahl.moc"
