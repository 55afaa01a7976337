// The roads of the exchange file between schools and back home, with and
// without the pupil part, and from another database with the same pupil IDs.
// The schools of the cases and the checks: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"

class TestSchuelerwegeAustausch : public schuelerwege::WegeTest {
    Q_OBJECT

public:
    TestSchuelerwegeAustausch() : WegeTest(schuelerwege::Gruppe::Austausch) {}
};

KV_TEST_MAIN(TestSchuelerwegeAustausch)
#include "tst_schuelerwege_austausch.moc"
