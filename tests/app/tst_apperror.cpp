/*
 * Checks how exceptions become error boxes: a database error or a plain one goes through
 * ClassifyException(), which settles title, text and whether the database is to be closed. Further
 * tests throw from timer callbacks, to follow an exception out of the event loop to an installed
 * handler or, without one, to the message presenter. Another test counts how often a lost
 * connection is reported between user inputs. The exception handler and the presenter are shared
 * by the whole process, so tests clear the presenter before counting, and the handler is removed
 * again after use.
 */
#include "app/ZLApplication.h"
#include "core/DataRecords.h"
#include "platform/db/Error.h"
#include "platform/ui/TaskDialog.h"
#include "support/TestApp.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlError>
#include <QTimer>
#include <QWindow>

class TestAppError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classify_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("nativeCode");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("close");
        // The engine travels through the table as a plain int and is cast back to db::Engine in
        // classify().
        const int pg = int(db::Engine::PostgreSQL), lite = int(db::Engine::SQLite);
        QTest::newRow("wrong login") << pg << "28P01"
                                     << "Zugangsdaten ungültig" << true;
        QTest::newRow("too many connections")
            << pg << "53300"
            << "Max. zulässige Anzahl gleichzeitiger Verbindungen zum Datenbankserver überschritten. Bitte "
               "warten Sie bis andere Anwender Verbindungen freigeben."
            << true;
        QTest::newRow("connection lost") << pg << "08006"
                                         << "Verbindung zum Datenbankserver unterbrochen" << true;
        QTest::newRow("no server") << pg << "3D000"
                                   << "Keine Verbindung zum Datenbankserver möglich. Bitte Zugangsdaten und "
                                      "Netzwerkverbindung kontrollieren."
                                   << true;
        QTest::newRow("file refused") << lite << "14"
                                      << "Datenbankfehler - Zugriff verweigert" << true;
        // An empty content means no fixed wording is expected: classify() then only requires that
        // the box has some text.
        QTest::newRow("constraint keeps the session") << pg << "23505" << QString() << false;
        // The expected words come from the database text that classify() puts into every error, so
        // this row shows that the text reaches the user.
        QTest::newRow("syntax keeps the session") << lite << "1"
                                                  << "syntax error" << false;
    }
    void classify()
    {
        QFETCH(int, engine);
        QFETCH(QString, nativeCode);
        QFETCH(QString, content);
        QFETCH(bool, close);
        // The texts are the same for all rows, so only engine and native code can make the results
        // differ.
        const QSqlError sql(QStringLiteral("driver"), QStringLiteral("near x: syntax error"),
                            QSqlError::StatementError, nativeCode);
        const db::Error e = db::Error::fromSql(db::Engine(engine), sql, QStringLiteral("SELECT x"));
        const TAppErrorBox box = ClassifyException(std::make_exception_ptr(e));
        QVERIFY(box.databaseError);
        QCOMPARE(box.title, QStringLiteral("Datenbankfehler"));
        if (!content.isEmpty())
            QVERIFY2(box.content.contains(content), qPrintable(box.content));
        QVERIFY(!box.content.isEmpty());
        QCOMPARE(box.closeDatabase, close);
    }

    void plainException()
    {
        const TAppErrorBox box =
            ClassifyException(std::make_exception_ptr(std::runtime_error("Datei nicht gefunden")));
        QVERIFY(!box.databaseError);
        QCOMPARE(box.title, QStringLiteral("Fehler"));
        QCOMPARE(box.content, QStringLiteral("Datei nicht gefunden"));
        QVERIFY(!box.closeDatabase);
    }

    // An exception thrown in an event handler reaches the installed handler and
    // the event loop goes on.
    void notifyRoutes()
    {
        QList<TAppErrorBox> seen;
        // The lambda keeps a reference to the local list, so it must not stay installed once this
        // test has ended.
        KvApplication::setExceptionHandler([&](std::exception_ptr e) { seen << ClassifyException(e); });
        QTimer::singleShot(0, [] { throw db::Error(db::ErrorCode::WrongLogin, QStringLiteral("auth")); });
        QTimer::singleShot(0, [] { throw std::runtime_error("zweiter"); });
        bool after = false;
        // This timer is due after the two throwing ones, so it also proves that the loop survived
        // both exceptions.
        QTimer::singleShot(5, [&] { after = true; });
        QTRY_VERIFY(after);
        // withoutHandlerShowsBox() also relies on no handler being installed.
        KvApplication::setExceptionHandler({});
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].closeDatabase);
        QCOMPARE(seen[1].content, QStringLiteral("zweiter"));
    }

    // A lost connection is said once per step of the user. Answering the program's box,
    // by key or click, is no new step; a key or click in a window of the program is. The
    // events go in as the platform hands them over: to the native window first.
    void answeringABoxIsNoNewStep_data()
    {
        QTest::addColumn<bool>("imKasten");
        QTest::addColumn<bool>("maus");
        QTest::newRow("Klick auf \"Abbrechen\" im Kasten") << true << true;
        QTest::newRow("Taste im Kasten") << true << false;
        QTest::newRow("Klick in ein Fenster") << false << true;
        QTest::newRow("Taste in einem Fenster") << false << false;
    }
    void answeringABoxIsNoNewStep()
    {
        QFETCH(bool, imKasten);
        QFETCH(bool, maus);
        auto &presenter = kvtest::presenter();
        presenter.clear();
        const db::Error weg(db::ErrorCode::ConnectionLost, QStringLiteral("Verbindung zum Datenbankserver unterbrochen"));
        const QString folge = QStringLiteral("Die Dokumente werden nicht angezeigt.");
        // The rows run in one process. Without this reset, the report made by the row before could
        // still count as said, and the first count below would be 0 instead of 1.
        VerbindungVerlorenNeuFragen();
        QVERIFY(VerbindungVerlorenMelden(nullptr, weg, folge));
        // The result is true although no second message appears, so it does not tell whether a box
        // was shown.
        QVERIFY(VerbindungVerlorenMelden(nullptr, weg, folge)); // the window's next list, same step
        QCOMPARE(presenter.messageCount(), 1);

        ui::MessageRequest frage;
        frage.instruction = QStringLiteral("Verbindung zum Datenbankserver unterbrochen");
        frage.buttons = {QStringLiteral("Neu verbinden"), QStringLiteral("Abbrechen")};
        ui::TaskDialog kasten(frage);
        QWidget fenster;
        auto *feld = new QLineEdit(&fenster);
        fenster.resize(300, 80);
        // Both windows are built in every row, but only the one that receives the input is shown.
        QWidget *ziel = imKasten ? static_cast<QWidget *>(&kasten) : &fenster;
        ziel->show();
        // windowHandle() is null until the native window has been created, so the input has to
        // wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(ziel));
        ziel->activateWindow();
        // Buttons count from 1 in the order of frage.buttons, so 2 is "Abbrechen".
        QWidget *unter = imKasten ? static_cast<QWidget *>(kasten.button(2)) : feld;
        unter->setFocus();
        // The native window expects its own coordinates, so the centre of the child is mapped to
        // the top-level widget.
        if (maus)
            QTest::mouseClick(ziel->windowHandle(), Qt::LeftButton, {}, unter->mapTo(ziel, unter->rect().center()));
        else
            QTest::keyClick(ziel->windowHandle(), Qt::Key_A);
        if (imKasten && maus)
            QCOMPARE(kasten.pressedButton(), 2); // the click reached the button

        QVERIFY(VerbindungVerlorenMelden(nullptr, weg, folge));
        // Input in the box leaves the count at 1; input in the window starts a new step, so the
        // same report is shown again and makes 2.
        QCOMPARE(presenter.messageCount(), imKasten ? 1 : 2);
    }

    void withoutHandlerShowsBox()
    {
        auto &presenter = kvtest::presenter();
        presenter.clear();
        QTimer::singleShot(0, [] { throw std::runtime_error("Datei nicht gefunden"); });
        QTRY_COMPARE(presenter.messageCount(), 1);
        QCOMPARE(presenter.last().instruction, QStringLiteral("Fehler"));
    }
};

// Written out by hand because the tests need KvApplication, and because one preparation step runs
// before the application object exists and the other after.
int main(int argc, char *argv[])
{
    kvtest::prepareProcess();
    KvApplication app(argc, argv);
    kvtest::prepareApplication();
    TestAppError tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_apperror.moc"
