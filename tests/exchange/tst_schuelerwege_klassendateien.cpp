// The roads of an old program's class file, of photos named after the pupils
// and of the pupil exchange file.
// The schools of the cases and the checks: SchuelerwegeFixture.h.

#include "exchange/SchuelerwegeFixture.h"

class TestSchuelerwegeKlassendateien : public schuelerwege::WegeTest {
    Q_OBJECT

public:
    TestSchuelerwegeKlassendateien() : WegeTest(schuelerwege::Gruppe::Klassendateien) {}
};

KV_TEST_MAIN(TestSchuelerwegeKlassendateien)
#include "tst_schuelerwege_klassendateien.moc"
