// The roads of the report-card file, the stick and the grade files.
// The schools of the cases and the checks: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"

class TestSchuelerwegeNoten : public schuelerwege::WegeTest {
    Q_OBJECT

public:
    TestSchuelerwegeNoten() : WegeTest(schuelerwege::Gruppe::ZeugnisNoten) {}
};

KV_TEST_MAIN(TestSchuelerwegeNoten)
#include "tst_schuelerwege_noten.moc"
