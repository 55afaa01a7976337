/*
 * Checks the web helpers: which URLs and file names are accepted, how versions and the form list
 * are read, and how a download ends. The rules on names, versions and lists are tested on plain
 * strings. The server setting is read through temporary program globals, and the downloads run
 * against a local HTTP server started inside each test. Nothing is shared between the tests, so
 * each can run alone.
 */
#include "app/LocalHttpServer.h"
#include "core/ZLProg.h"
#include "core/zlWeb.h"
#include "support/ProgramGlobals.h"

class TestZLWeb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with allowedUrls() by the _data suffix and runs that function once for
    // each row.
    void allowedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://download.example/formulare/x.zip" << true;
        QTest::newRow("http remote") << "http://download.example/formulare/x.zip" << false;
        // Plain http passes for a loopback host alone, whether written as IPv4, as a name or as
        // IPv6.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http localhost") << "http://localhost/x" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]/x" << true;
        QTest::newRow("http lookalike") << "http://127.0.0.1.evil.example/x" << false;
        QTest::newRow("ftp") << "ftp://download.example/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void allowedUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ZLIsAllowedUrl(QUrl(url)), allowed);
    }

    void plainNames_data()
    {
        // Each name is put to both checks, and no row passes both: the dot that an archive name
        // needs already rules it out as a plain name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("archive");
        QTest::newRow("number") << "123" << true << false;
        QTest::newRow("letters") << "GS_neu-2" << true << false;
        QTest::newRow("archive") << "GS.zip" << false << true;
        // The extension is accepted in upper case too.
        QTest::newRow("old archive") << "KV5_12.ZLZ" << false << true;
        QTest::newRow("parent") << "../x.zip" << false << false;
        QTest::newRow("slash") << "a/b.zip" << false << false;
        QTest::newRow("query") << "a.zip?x=1" << false << false;
        QTest::newRow("blank") << "1 2" << false << false;
        QTest::newRow("umlaut") << "Ä" << false << false;
        QTest::newRow("other extension") << "a.exe" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QFETCH(bool, archive);
        QCOMPARE(ZLIsPlainWebName(name), plain);
        QCOMPARE(ZLIsPlainArchiveName(name), archive);
    }

    void versions()
    {
        // A part left out counts as 0, so three parts can equal four.
        QCOMPARE(ZLCompareVersions(QStringLiteral("7.6.6.0"), QStringLiteral("7.6.6")), 0);
        // Parts compare as numbers: 10 is above 9, while as text "10" would sort before "9".
        QVERIFY(ZLCompareVersions(QStringLiteral("7.6.10.0"), QStringLiteral("7.6.9.9")) > 0);
        QVERIFY(ZLCompareVersions(QStringLiteral("7.5"), QStringLiteral("7.6.0.1")) < 0);
        // The key is found despite the blank before it, its upper case and the spaces around the
        // equals sign.
        QCOMPARE(ZLUpdateVersionFromControlFile("[Update]\r\nName=Klarventa\r\n VERSION = 7.7.0.1\r\n"),
                 QStringLiteral("7.7.0.1"));
        // An error page delivered in place of the control file must yield no version.
        QCOMPARE(ZLUpdateVersionFromControlFile("<html>Fehler</html>"), QString());
    }

    void formularliste()
    {
        // Six lines give three entries: the empty line, the name with a path in it and the line
        // without a file name are dropped. The last line has neither a fourth field nor a line end
        // and still counts, unchecked.
        const auto entries =
            ZLParseFormularliste("Grundschule;x;GS.zip;1\r\nOberschule;;OS.zip;0\r\n\r\nBöse;;../"
                                 "x.zip;1\r\nohne Datei;;\r\nLetzte;y;L-1.zip");
        // QCOMPARE leaves the function on failure, so the at() calls below never reach past the
        // end.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).Name, QStringLiteral("Grundschule"));
        QCOMPARE(entries.at(0).FileName, QStringLiteral("GS.zip"));
        QVERIFY(entries.at(0).Checked);
        QVERIFY(!entries.at(1).Checked);
        QCOMPARE(entries.at(2).FileName, QStringLiteral("L-1.zip"));
        QVERIFY(!entries.at(2).Checked);
        // ANSI lists are read too.
        const auto ansi = ZLParseFormularliste(QByteArray("F\xF6rderschule;;FS.zip;1"));
        // The byte F6 is ö in Latin-1 but not valid UTF-8, so the reader has to fall back.
        QCOMPARE(ansi.value(0).Name, QStringLiteral("Förderschule"));
    }

    void downloadServerSetting()
    {
        {
            kvtest::ProgramGlobals globals(QByteArray(), "[SETUP]\nDownloadserver=http://127.0.0.1:9/kv\n");
            // The slash added at the end matters: QUrl::resolved() would otherwise replace "kv"
            // with the file name instead of appending to it.
            QCOMPARE(ZLDownloadServer(), QUrl(QStringLiteral("http://127.0.0.1:9/kv/")));
        }
        {
            // A plain-HTTP server elsewhere is not taken.
            kvtest::ProgramGlobals globals(QByteArray(),
                                           "[SETUP]\nDownloadserver=http://download.example/\n");
            QCOMPARE(ZLDownloadServer().scheme(), QStringLiteral("https"));
        }
    }

    void httpGet()
    {
        kvtest::LocalHttpServer server;
        QVERIFY(server.isListening());
        server.setFile(QStringLiteral("/formulare/a.txt"), "Inhalt");
        TZLHttpDownloader http;
        http.idleTimeoutMs = 2000;

        TZLHttpReply reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("formulare/a.txt"))));
        QVERIFY2(reply.ok, qPrintable(reply.errorString));
        QCOMPARE(reply.data, QByteArray("Inhalt"));

        reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("formulare/fehlt.txt"))));
        QVERIFY(!reply.ok);
        // The status is filled in on a failed reply too, while the body stays empty.
        QCOMPARE(reply.status, 404);
        QVERIFY(reply.data.isEmpty());

        // The file is still set, so the failure comes from the mode alone, which stays until the
        // next setMode().
        server.setMode(kvtest::LocalHttpServer::Mode::Garbage);
        reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("formulare/a.txt"))));
        QVERIFY(!reply.ok);

        server.setMode(kvtest::LocalHttpServer::Mode::Silent);
        reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("formulare/a.txt"))));
        QVERIFY(!reply.ok);

        // Refused before any connection.
        const int asked = int(server.requests().size());
        reply = http.get(QUrl(QStringLiteral("http://download.example/x")));
        QVERIFY(!reply.ok);
        QCOMPARE(int(server.requests().size()), asked);
    }

    void httpCancel()
    {
        kvtest::LocalHttpServer server;
        server.setFile(QStringLiteral("/gross.zip"), QByteArray(4 * 1024 * 1024, 'x'));
        TZLHttpDownloader http;
        // A progress callback that returns false stops the transfer, and cancelled tells this
        // apart from other failures.
        const TZLHttpReply reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("gross.zip"))),
                                            [](qint64, qint64) { return false; });
        QVERIFY(!reply.ok);
        QVERIFY(reply.cancelled);
    }
};

KV_TEST_MAIN(TestZLWeb)
#include "tst_zlweb.moc"
