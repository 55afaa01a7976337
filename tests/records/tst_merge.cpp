/*
 * Checks how MergeFieldText finds the record behind a field name written as name@scope or
 * scope.name. The fixture puts one value into each of the global pupil, school and report card
 * records and registers a callback for the scope "brief". The data rows then ask for one field at
 * a time and expect either that value or the "<alt>" handed in as old text.
 */
#include "records/ZLMerge.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"
#include "support/TestApp.h"

namespace {
QString brief(const QString &daten, const QString &oldText, const QString &)
{
    // Handing back oldText for an unknown name is what makes "Datum@brief" come out as "<alt>".
    return daten == QLatin1String("Betreff") ? QStringLiteral("Elternabend") : oldText;
}
} // namespace

class TestMerge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZLZeugnisInit();
        ZLSchuleInit();
        gSchueler->Name = QStringLiteral("Meier");
        gSchule->schulname1 = QStringLiteral("GS Nord");
        gZeugnis->Klasse = QStringLiteral("4b");
        RegisterMergeBereich(QStringLiteral("brief"), &brief);
    }
    void cleanupTestCase()
    {
        RegisterMergeBereich(QStringLiteral("brief"), nullptr);
        ZLSchuleFinalize();
        ZLZeugnisFinalize();
    }

    void route_data()
    {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("text");
        QTest::newRow("pupil") << "Name@schueler"
                               << "Meier";
        QTest::newRow("pupil old form") << "schueler.Name"
                                        << "Meier";
        // Pupil field names are matched with their case, so "name" finds nothing, while the school
        // row below is found in capitals.
        QTest::newRow("pupil exact case") << "name@schueler"
                                          << "<alt>";
        QTest::newRow("school any case") << "SCHULNAME@SCHULE"
                                         << "GS Nord";
        QTest::newRow("report card") << "Klasse@zeugnis"
                                     << "4b";
        QTest::newRow("report card old form") << "zeugnis.Klasse"
                                              << "4b";
        QTest::newRow("grade lives in the document") << "Note_DE@zeugnis"
                                                     << "<alt>";
        QTest::newRow("registered scope") << "Betreff@brief"
                                          << "Elternabend";
        QTest::newRow("registered scope unknown name") << "Datum@brief"
                                                       << "<alt>";
        QTest::newRow("unregistered scope") << "Empfehlung@laufbahnempfehlung"
                                            << "<alt>";
        // With neither @ nor a dot there is no scope to route by, although the pupil record has a
        // Name.
        QTest::newRow("no scope") << "Name"
                                  << "<alt>";
    }
    void route()
    {
        QFETCH(QString, feld);
        QTEST(MergeFieldText(feld, QStringLiteral("<alt>")), "text");
    }
};

KV_TEST_MAIN(TestMerge)
#include "tst_merge.moc"
