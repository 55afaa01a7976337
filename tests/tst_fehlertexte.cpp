// A database failure reaches the user only as the program's German sentence:
// db::Error::message, and DBErrorContent and FehlerText built on it, are the one
// place that turns it into words. This reads every source file and finds each other
// road by which the engine's own text could reach a box, a log, a list or a label
// (the error's engine text, the driver's error, what() of a caught exception that
// may be a database failure), each catch that answers a failure with advice to
// repair damaged files without first asking whether the server connection is gone,
// each catch in a window that says nothing of the failure nor why it may stay
// silent, and the texts a user cannot act on (a card's internal number, a backup
// menu a server school lacks).

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include "support/SourceScan.h"

using kvtest::CodeToken;

namespace {

// Calls that put text in front of the user.
const QSet<QString> &zeigen()
{
    static const QSet<QString> names{QStringLiteral("ShowMessageDialog"), QStringLiteral("ShowPlainMessage"),
                                     QStringLiteral("ShowQuestionDialog"), QStringLiteral("dbError"),
                                     QStringLiteral("QMessageBox")};
    return names;
}

// The engine's text of a failure, by the name that hands it out.
const QSet<QString> &engineNamen()
{
    static const QSet<QString> names{QStringLiteral("engineText"), QStringLiteral("databaseText"),
                                     QStringLiteral("driverText"), QStringLiteral("lastError")};
    return names;
}

// What only looks at a text and shows nothing of it.
const QSet<QString> &pruefen()
{
    static const QSet<QString> names{QStringLiteral("contains"), QStringLiteral("startsWith"),
                                     QStringLiteral("endsWith"), QStringLiteral("isEmpty"), QStringLiteral("indexOf")};
    return names;
}

// What a catch asks before it speaks of damage: the lost connection, or the failure's
// kind being damage.
const QSet<QString> &artGefragt()
{
    static const QSet<QString> names{QStringLiteral("VerbindungVerloren"), QStringLiteral("VerbindungVerlorenMelden"),
                                     QStringLiteral("Damaged")};
    return names;
}

// What opens a database file, and what reaches the school's connection.
const QSet<QString> &dateiOeffnen()
{
    static const QSet<QString> names{QStringLiteral("openFile"), QStringLiteral("openPlainFile"), QStringLiteral("openLocal"),
                                     QStringLiteral("AustauschDateiOeffnen")};
    return names;
}
const QSet<QString> &schulverbindung()
{
    static const QSet<QString> names{QStringLiteral("FDB"), QStringLiteral("FSchule"), QStringLiteral("DB"),
                                     QStringLiteral("dmData"), QStringLiteral("FConnection"), QStringLiteral("gProg")};
    return names;
}

// The functions that turn a database failure into the user's sentence.
const QSet<QString> &einStelle()
{
    static const QSet<QString> names{QStringLiteral("DBErrorContent"), QStringLiteral("FehlerText")};
    return names;
}

// What a catch may do in place of showing or passing on the failure: ask whether the
// connection is gone (and say it through the one handler), or rethrow.
const QSet<QString> &verlustGefragt()
{
    static const QSet<QString> names{QStringLiteral("VerbindungVerloren"), QStringLiteral("VerbindungVerlorenMelden"),
                                     QStringLiteral("LaufAbbrechen"), QStringLiteral("throw")};
    return names;
}

class Datei {
public:
    Datei(const QString &text, const QString &relative)
        : t(kvtest::codeTokens(text)), rel(relative), zeilen(text.split(QLatin1Char('\n')))
    {
    }

    QStringList funde() const
    {
        QStringList out;
        const QList<QPair<int, int>> eineStelle = rel == QLatin1String("core/Data.cpp") ? koerperVon(einStelle())
                                                                                         : QList<QPair<int, int>>{};
        const auto inEinerStelle = [&](int i) {
            for (const auto &[von, bis] : eineStelle)
                if (i > von && i < bis)
                    return true;
            return false;
        };
        // The layer that builds the errors from the driver's shows nothing itself.
        const bool schicht = rel.startsWith(QLatin1String("platform/db/")) && !ruft(zeigen());
        for (int i = 0; i + 1 < t.size(); ++i) {
            const CodeToken &k = t.at(i);
            if (k.kind != CodeToken::Name || t.at(i + 1).text != QLatin1String("(") || schicht || inEinerStelle(i))
                continue;
            if (engineNamen().contains(k.text) && !vorher(i, QStringLiteral("::"))) {
                if (!nurGeprueft(i))
                    out << fund(k, k.text + QStringLiteral("() reaches the user"));
            } else if (k.text == QLatin1String("what") && (vorher(i, QStringLiteral(".")) || vorher(i, QStringLiteral("->"))) &&
                       i >= 2 && t.at(i - 2).kind == CodeToken::Name && mitDatenbankfehler(i, t.at(i - 2).text)) {
                out << fund(k, t.at(i - 2).text + QStringLiteral(".what() of a failure that may be a database failure"));
            }
        }
        // A catch that calls a lost connection damaged files or an unreadable list. It
        // may do so after asking the failure's kind (the lost connection, or only damage),
        // and where its try only opens a database file and uses no other connection.
        for (int i = 0; i + 1 < t.size(); ++i) {
            if (t.at(i).kind != CodeToken::Name || t.at(i).text != QLatin1String("catch") || t.at(i + 1).text != QLatin1String("("))
                continue;
            const int zu = passend(i + 1);
            if (zu < 0 || zu + 1 >= t.size() || t.at(zu + 1).text != QLatin1String("{"))
                continue;
            const int ende = passend(zu + 1);
            bool gefragt = nurDateiGeoeffnet(i);
            for (int j = zu + 2; j < ende && !gefragt; ++j) {
                const CodeToken &k = t.at(j);
                if (k.kind == CodeToken::Name && artGefragt().contains(k.text))
                    gefragt = true;
                if (!gefragt && k.kind == CodeToken::Text &&
                    (k.text.contains(QStringLiteral("Reparatur")) || k.text.contains(QStringLiteral("besch\u00E4digt")) ||
                     k.text.contains(QStringLiteral("Fehler 301")))) {
                    out << fund(k, QStringLiteral("a lost connection is told as damaged files"));
                    break;
                }
            }
        }
        // A window's catch of a database failure that says nothing: a lost connection
        // met there would leave its list or field silently empty. It asks for the lost
        // connection, shows or hands on the failure, rethrows, or says in a comment why
        // it may stay silent.
        const bool fenster = QFileInfo(rel).fileName().size() > 1 && QFileInfo(rel).fileName().at(0) == u'f' &&
                             QFileInfo(rel).fileName().at(1).isUpper();
        for (int i = 0; fenster && i + 1 < t.size(); ++i) {
            if (t.at(i).kind != CodeToken::Name || t.at(i).text != QLatin1String("catch") || t.at(i + 1).text != QLatin1String("("))
                continue;
            const int zu = passend(i + 1);
            if (zu < 0 || zu + 1 >= t.size() || t.at(zu + 1).text != QLatin1String("{"))
                continue;
            QString typ;
            for (int k = i + 2; k < zu; ++k)
                typ += t.at(k).text;
            if (!typ.contains(QLatin1String("Error")) && !(typ.contains(QLatin1String("std::exception")) && !davorGefangen(i)))
                continue;
            const QString name = t.at(zu - 1).kind == CodeToken::Name && t.at(zu - 1).text != QLatin1String("Error")
                                     ? t.at(zu - 1).text
                                     : QString();
            const int ende = passend(zu + 1);
            bool gesagt = false;
            for (int j = zu + 2; j < ende && !gesagt; ++j) {
                const CodeToken &k = t.at(j);
                gesagt = k.kind == CodeToken::Name &&
                         (verlustGefragt().contains(k.text) || zeigen().contains(k.text) || (!name.isEmpty() && k.text == name));
            }
            bool begruendet = false;
            for (int z = t.at(zu + 1).line; ende > 0 && z <= t.at(ende).line && !begruendet; ++z)
                begruendet = zeilen.value(z - 1).contains(QLatin1String("//"));
            if (!gesagt && !begruendet)
                out << fund(t.at(i), QStringLiteral("a window's catch says nothing of the failure, nor why"));
        }
        return out;
    }

private:
    QList<CodeToken> t;
    QString rel;
    QStringList zeilen;

    QString fund(const CodeToken &k, const QString &was) const
    {
        return rel + QLatin1Char(':') + QString::number(k.line) + QStringLiteral(": ") + was;
    }
    bool vorher(int i, const QString &text) const { return i > 0 && t.at(i - 1).text == text; }
    bool ruft(const QSet<QString> &namen) const
    {
        for (const CodeToken &k : t)
            if (k.kind == CodeToken::Name && namen.contains(k.text))
                return true;
        return false;
    }
    // The index of the bracket that closes the one at i; -1 when there is none.
    int passend(int i) const
    {
        const QString auf = t.at(i).text;
        const QString zu = auf == QLatin1String("(") ? QStringLiteral(")") : auf == QLatin1String("{") ? QStringLiteral("}") : QString();
        int tiefe = 0;
        for (int j = i; j < t.size(); ++j) {
            if (t.at(j).kind != CodeToken::Punct)
                continue;
            if (t.at(j).text == auf)
                ++tiefe;
            else if (t.at(j).text == zu && --tiefe == 0)
                return j;
        }
        return -1;
    }
    int oeffnend(int i) const
    {
        const QString zu = t.at(i).text;
        const QString auf = zu == QLatin1String(")") ? QStringLiteral("(") : QStringLiteral("{");
        int tiefe = 0;
        for (int j = i; j >= 0; --j) {
            if (t.at(j).kind != CodeToken::Punct)
                continue;
            if (t.at(j).text == zu)
                ++tiefe;
            else if (t.at(j).text == auf && --tiefe == 0)
                return j;
        }
        return -1;
    }
    // The bodies of the functions defined here under these names.
    QList<QPair<int, int>> koerperVon(const QSet<QString> &namen) const
    {
        QList<QPair<int, int>> out;
        for (int i = 0; i + 1 < t.size(); ++i) {
            if (t.at(i).kind != CodeToken::Name || !namen.contains(t.at(i).text) || t.at(i + 1).text != QLatin1String("("))
                continue;
            int j = passend(i + 1);
            while (j > 0 && j + 1 < t.size() && t.at(j + 1).kind == CodeToken::Name) // const, noexcept
                ++j;
            if (j > 0 && j + 1 < t.size() && t.at(j + 1).text == QLatin1String("{"))
                out << qMakePair(j + 1, passend(j + 1));
        }
        return out;
    }
    // The chain of the catch at c: the catch clauses before it (their parentheses) and
    // its try's braces (-1 when not found).
    struct Kette {
        QList<QPair<int, int>> faenge;
        int tryAuf = -1, tryZu = -1;
    };
    Kette kette(int c) const
    {
        Kette k;
        for (int j = c - 1; j > 0 && t.at(j).text == QLatin1String("}");) {
            const int auf = oeffnend(j);
            if (auf < 1)
                break;
            if (t.at(auf - 1).text == QLatin1String("try")) {
                k.tryAuf = auf;
                k.tryZu = j;
                break;
            }
            if (t.at(auf - 1).text != QLatin1String(")"))
                break;
            const int klammer = oeffnend(auf - 1);
            if (klammer < 1 || t.at(klammer - 1).text != QLatin1String("catch"))
                break;
            k.faenge << qMakePair(klammer, auf - 1);
            j = klammer - 2;
        }
        return k;
    }
    // The try of the catch at c only opens a database file and reads it: its failure is the file's.
    bool nurDateiGeoeffnet(int c) const
    {
        const Kette k = kette(c);
        bool datei = false;
        for (int j = k.tryAuf + 1; k.tryAuf >= 0 && j < k.tryZu; ++j) {
            if (t.at(j).kind != CodeToken::Name)
                continue;
            if (schulverbindung().contains(t.at(j).text))
                return false;
            datei = datei || dateiOeffnen().contains(t.at(j).text);
        }
        return datei;
    }
    // The call at i only tests the text: engineText().contains(...).
    bool nurGeprueft(int i) const
    {
        const int zu = passend(i + 1);
        return zu > 0 && zu + 2 < t.size() && t.at(zu + 1).text == QLatin1String(".") && pruefen().contains(t.at(zu + 2).text);
    }
    // The type a catch before i gives the name, with the index of its catch; empty when none does.
    QPair<QString, int> gefangenAls(int i, const QString &name) const
    {
        for (int j = i; j > 2; --j) {
            if (t.at(j).text != QLatin1String("catch") || t.at(j + 1).text != QLatin1String("("))
                continue;
            const int zu = passend(j + 1);
            if (zu < 0 || zu >= i || t.at(zu - 1).text != name)
                continue;
            QString typ;
            for (int k = j + 2; k < zu - 1; ++k)
                typ += t.at(k).text;
            return {typ, j};
        }
        return {};
    }
    // A catch of a database failure stands before the catch at c, in the same chain.
    bool davorGefangen(int c) const
    {
        for (const auto &[auf, zu] : kette(c).faenge)
            for (int k = auf; k < zu; ++k)
                if (t.at(k).text == QLatin1String("Error"))
                    return true;
        return false;
    }
    // what() of name at i may hand out a database failure's engine text.
    bool mitDatenbankfehler(int i, const QString &name) const
    {
        const auto [typ, c] = gefangenAls(i, name);
        if (typ.isEmpty())
            return true; // not a caught failure: nothing shows what it holds
        if (typ.contains(QLatin1String("Error")))
            return true;
        if (!typ.contains(QLatin1String("std::exception")))
            return false; // another kind of failure, never a database one
        return !davorGefangen(c);
    }
};

QStringList scan(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {relative + QStringLiteral(": unreadable")};
    return Datei(QString::fromUtf8(file.readAll()), relative).funde();
}

// What a message says that the user cannot act on: a card named by its internal
// number in parentheses (name the pupil and the half-year), and the advice to back
// up through the program's menu, which a school on the database server does not
// offer, outside the one place that chooses the advice by the school's kind. A
// literal is read whole, its pieces joined. The old program's own menu, named in
// a text about taking its data over, is no advice of this program.
QStringList scanTexte(const QString &path, const QString &relative)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {relative + QStringLiteral(": unreadable")};
    const QList<CodeToken> t = kvtest::codeTokens(QString::fromUtf8(file.readAll()));
    // The body of SicherungsWeg in the file that defines it.
    int wegVon = -1, wegBis = -1;
    if (relative == QLatin1String("core/DataRecords.cpp"))
        for (int i = 0; i + 1 < t.size() && wegVon < 0; ++i)
            if (t.at(i).text == QLatin1String("SicherungsWeg") && t.at(i + 1).text == QLatin1String("(")) {
                int j = i + 1;
                while (j < t.size() && t.at(j).text != QLatin1String("{") && t.at(j).text != QLatin1String(";"))
                    ++j;
                if (j >= t.size() || t.at(j).text != QLatin1String("{"))
                    continue;
                int tiefe = 0;
                for (int k = j; k < t.size(); ++k) {
                    if (t.at(k).text == QLatin1String("{"))
                        ++tiefe;
                    else if (t.at(k).text == QLatin1String("}") && --tiefe == 0) {
                        wegVon = j;
                        wegBis = k;
                        break;
                    }
                }
            }
    QStringList out;
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i).kind != CodeToken::Text)
            continue;
        const int von = i;
        QString text;
        while (i < t.size() && t.at(i).kind == CodeToken::Text)
            text += t.at(i++).text;
        const QString wo = relative + QLatin1Char(':') + QString::number(t.at(von).line) + QStringLiteral(": ");
        if (text.contains(QLatin1String("(ZID")))
            out << wo + QStringLiteral("a card named by its internal number");
        if (text.contains(QLatin1String("Datensicherung>Sichern")) && !(von > wegVon && von < wegBis) &&
            !text.contains(QLatin1String("Klarventa 5")))
            out << wo + QStringLiteral("backup advice a server school does not offer");
    }
    return out;
}

QStringList alles(const QString &path, const QString &relative)
{
    return scan(path, relative) + scanTexte(path, relative);
}

} // namespace

class TestFehlertexte : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each form the guard must find, and each it must leave, in a probe file.
    void formen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("datei");
        QTest::addColumn<bool>("fund");
        const auto zeile = [](const char *name, const char *code, bool fund, const char *datei = "lists/probe.cpp") {
            QTest::newRow(name) << QString::fromUtf8(code) << QString::fromLatin1(datei) << fund;
        };
        zeile("engineText in a log", "void f() { try { g(); } catch (const db::Error &e) { log << e.engineText(); } }", true);
        zeile("engineText through a pointer", "void f(const db::Error *e) { out.Text = e->engineText(); }", true);
        zeile("engineText kept in a variable", "void f(const db::Error &e) { const QString t = e.engineText(); box(t); }", true);
        zeile("what of a database failure", "void f() { try { g(); } catch (const db::Error &err) { s = QString::fromUtf8(err.what()); } }",
              true);
        zeile("what of any failure", "void f() { try { g(); } catch (const std::exception &e) { s = QString::fromUtf8(e.what()); } }",
              true);
        zeile("what after a database catch",
              "void f() { try { g(); } catch (const db::Error &e) { a(e); } catch (const std::exception &e) { s = e.what(); } }",
              false);
        zeile("what of another kind", "void f() { try { g(); } catch (const std::bad_alloc &e) { s = e.what(); } }", false);
        zeile("driver error text", "void f(QSqlQuery &q) { box(q.lastError().text()); }", true);
        zeile("engine text only tested", "bool f(const db::Error &e) { return e.engineText().contains(QLatin1String(\"x\")); }",
              false);
        zeile("engine text named in a comment or a text", "// e.engineText()\nvoid f() { s = \"engineText()\"; }", false);
        zeile("the one place", "QString DBErrorContent(const db::Error &error) { return error.engineText(); }", false,
              "core/Data.cpp");
        zeile("a function of that name elsewhere", "QString DBErrorContent(const db::Error &error) { return error.engineText(); }",
              true);
        zeile("repair advice for a lost connection",
              "void f() { try { g(); } catch (const db::Error &) { ShowPlainMessage(\"Bitte f\\u00FChren Sie die "
              "Reparaturfunktion aus\"); } }",
              true);
        zeile("repair advice after the lost connection",
              "void f() { try { g(); } catch (const db::Error &e) { if (VerbindungVerlorenMelden(this, e, x)) return; "
              "ShowPlainMessage(\"Reparaturfunktion\"); } }",
              false);
        zeile("an unreadable list for a lost connection",
              "void f() { try { g(); } catch (const db::Error &) { ShowMessageDialog(this, \"Fehler 301\", \"x\"); } }", true);
        zeile("damage only after asking for it",
              "void f() { try { g(); } catch (const db::Error &e) { if (e.code() != db::ErrorCode::Damaged) return; "
              "box(\"besch\\u00E4digt\"); } }",
              false);
        zeile("a file opened alone",
              "void f() { try { c = db::Connection::openFile(d, k); } catch (const db::Error &) { box(\"Datei besch\\u00E4digt\"); } }",
              false);
        zeile("a file opened beside the school",
              "void f() { try { c = db::Connection::openFile(d, k); FDB.exec(s); } catch (const db::Error &) { "
              "box(\"Datei besch\\u00E4digt\"); } }",
              true);
        zeile("a window's silent catch", "void f() { try { g(); } catch (const db::Error &) { liste.clear(); } }", true,
              "grades/fProbe.cpp");
        zeile("a window's silent catch of a named failure",
              "void f() { try { g(); } catch (const db::Error &e) { return false; } }", true, "grades/fProbe.cpp");
        zeile("a window's silent catch with its reason",
              "void f() { try { g(); } catch (const db::Error &) {\n  // read again at the next try\n} }", false,
              "grades/fProbe.cpp");
        zeile("a window's catch saying the lost connection",
              "void f() { try { g(); } catch (const db::Error &e) { VerbindungVerlorenMelden(this, e, x); } }", false,
              "grades/fProbe.cpp");
        zeile("a window's catch handing the failure on", "void f() { try { g(); } catch (const db::Error &e) { f = e.message(); } }",
              false, "grades/fProbe.cpp");
        zeile("a window's catch that rethrows", "void f() { try { g(); } catch (const db::Error &) { t.rollback(); throw; } }",
              false, "grades/fProbe.cpp");
        zeile("a silent catch outside a window", "void f() { try { g(); } catch (const db::Error &) { liste.clear(); } }", false,
              "grades/ZLProbe.cpp");
        zeile("the database layer", "QString Error::message() const { return m_engineText + q.lastError().text(); }", false,
              "platform/db/Error.cpp");
        zeile("the database layer showing a box", "void f() { ShowMessageDialog(x, q.lastError().text()); }", true,
              "platform/db/Error.cpp");
        zeile("card number in parentheses", "void f() { box(QStringLiteral(\"Das Zeugnis (ZID %1) fehlt\").arg(z)); }", true);
        zeile("card number split over literals", "void f() { box(\"Klein, Noah (Z\" \"ID \" + id + \")\"); }", true);
        zeile("card number as a list entry", "void f() { s = n + \" [ZID \" + id + \"]\"; }", false);
        zeile("card number in a comment", "// Das Zeugnis (ZID 3)\nvoid f() {}", false);
        zeile("backup menu in a question",
              "void f() { ask(\"Erstellen Sie vorher eine aktuelle Datensicherung. (Datei>Datensicherung>Sichern)\"); }", true);
        zeile("backup menu split", "void f() { ask(\"(Datei>Datensicherung>\" \"Sichern)\"); }", true);
        zeile("backup menu chosen by the school's kind",
              "QString SicherungsWeg(const db::Connection &c) { return \"(Datei>Datensicherung>Sichern)\"; }", false,
              "core/DataRecords.cpp");
        zeile("a function of that name elsewhere",
              "QString SicherungsWeg(const db::Connection &c) { return \"(Datei>Datensicherung>Sichern)\"; }", true);
        zeile("the old program's menu", "void f() { box(\"<B>In Klarventa 5/6:</B> \" \"Datei>Datensicherung>Sichern\"); }",
              false);
    }
    void formen() { probe(alles); }

    // The program's source: no road left.
    void keinEngineText() { quellen(alles); }

private:
    using Scan = QStringList (*)(const QString &, const QString &);
    // The row's probe file: found or left as the row says.
    static void probe(Scan scanner)
    {
        QFETCH(QString, code);
        QFETCH(QString, datei);
        QFETCH(bool, fund);
        const QStringList gefunden = kvtest::scanProbe(code, datei, scanner);
        QVERIFY2(gefunden.isEmpty() != fund, qPrintable(gefunden.join(u'\n')));
    }
    // The program's source: nothing found.
    static void quellen(Scan scanner)
    {
        int dateien = 0;
        const QStringList gefunden = kvtest::scanProgramSources(scanner, &dateien);
        QVERIFY(dateien > 100);
        for (const QString &f : gefunden) // one line each: a long message would be cut
            qWarning("%s", qPrintable(f));
        QVERIFY2(gefunden.isEmpty(), qPrintable(QStringLiteral("%1 places, listed above").arg(gefunden.size())));
    }
};

QTEST_GUILESS_MAIN(TestFehlertexte)
#include "tst_fehlertexte.moc"
