/*
 * Gives the tests of the shipped templates their common ground. Before the first test the base
 * class registers the compiled-in resources; after a test or data row it fails if the presenter
 * noted a problem, and otherwise empties the record. The text of a finished card is checked by
 * patterns and by a search for broken sentences.
 */
#include "reportcards/MustervorlagenFixture.h"

#include "support/PdfPruefung.h"
#include "support/ScriptedPresenter.h"
#include "support/TestApp.h"

#include <QTest>

using namespace kvtest;

// Outside any namespace, as the resources' initialisers are.
static void ressourcenLaden()
{
    Q_INIT_RESOURCE(kv_records);
    Q_INIT_RESOURCE(kv_textbau);
    Q_INIT_RESOURCE(kv_zeugnis);
    Q_INIT_RESOURCE(kv_zeugnislisten);
    Q_INIT_RESOURCE(kv_listen);
    Q_INIT_RESOURCE(kv_db);
    Q_INIT_RESOURCE(kv_info);
    Q_INIT_RESOURCE(kv_praesentation);
}

namespace mustervorlagen {

QStringList musterVorlagen()
{
    return {QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Halbjahr.kvz"),
            QStringLiteral("Zeugnis NI/Grundschule/Zeugnis GS Verbal Klasse 2.kvz"),
            QStringLiteral("Zeugnis NI/Sekundarstufe I/Zeugnis OBS Halbjahr.kvz"),
            QStringLiteral("Zeugnis NI/Sekundarstufe I/Zeugnis OBS Abschluss.kvz"),
            QStringLiteral("Zeugnis NI/Berufsbildende Schulen/Zeugnis BBS Berufsschule.kvz")};
}

void alleRessourcen()
{
    ressourcenLaden();
}

QStringList maengel(const QString &text)
{
    // The word pattern needs three letters, so "sehr sehr" is reported and "so so" is not.
    return regelVerstoesse(text, {
               {"Platzhalter", R"(<[^<>\n]{1,40}>)"},
               {"doppeltes Wort", R"(\b([A-Za-zÄÖÜäöüß]{3,})\s+\1\b)"},
               {"leere Klammer", R"(\(\s*\))"},
           }) +
           halbeSaetze(text);
}

SchoolDatabase::Where where()
{
    return serverRow() ? SchoolDatabase::Where::Server : SchoolDatabase::Where::Local;
}

void MustervorlagenTest::initTestCase()
{
    alleRessourcen();
}

void MustervorlagenTest::cleanup()
{
    // The problems have to be read before clear() empties the record.
    QVERIFY2(presenter().problems().isEmpty(), qPrintable(presenter().problems().join(u'\n')));
    presenter().clear();
}

} // namespace mustervorlagen
