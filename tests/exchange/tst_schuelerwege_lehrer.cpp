// The exchange file and the report-card file through a teacher's database
// with a history of its own: the class typed there by hand, or both databases
// from the older version.
// The schools of the cases and the checks: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"

class TestSchuelerwegeLehrer : public schuelerwege::WegeTest {
    Q_OBJECT

public:
    TestSchuelerwegeLehrer() : WegeTest(schuelerwege::Gruppe::Lehrer) {}
};

KV_TEST_MAIN(TestSchuelerwegeLehrer)
#include "tst_schuelerwege_lehrer.moc"
