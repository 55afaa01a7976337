#pragma once
// A long read the user can follow and stop: the wait window shows the stage,
// a bar and "Abbrechen"; Escape stops as well. The job asks after each row
// whether to go on and, when stopped, rolls back what it changed and says so.
// Without the program object (tests, tools) it runs without a window.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class TZLFortschritt : public QObject {
public:
    explicit TZLFortschritt(const QString &text, qint64 gesamt = 0);
    ~TZLFortschritt() override;
    TZLFortschritt(const TZLFortschritt &) = delete;
    TZLFortschritt &operator=(const TZLFortschritt &) = delete;

    // A new stage of the job: its text and its number of steps (0: unknown).
    void Stufe(const QString &text, qint64 gesamt);
    // One step of the stage done; false once the user asked to stop.
    bool Schritt();
    // The same, where the job counts its own steps: erledigt of the stage's total.
    bool Schritt(qint64 erledigt);
    bool Abgebrochen() const { return FAbgebrochen; }
    void Abbrechen() { FAbgebrochen = true; }

    // The next job started stops by itself after this many steps (a test's stand-in
    // for the user's click); negative: no stop.
    static void TestAbbruchNach(qint64 schritte);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zeigen(bool sofort);
    QString FText;
    qint64 FGesamt = 0;
    qint64 FErledigt = 0;
    qint64 FSchritte = 0;     // over all stages
    qint64 FAbbruchNach = -1; // from the test hook
    bool FAbgebrochen = false;
    bool FFenster = false;
    QString FVorher; // the text of a wait window shown before this job; null when none

    QElapsedTimer FUhr;
};

// The German line a stopped read ends with.
QString ZLAbgebrochenText();
// ... and the one whose change as a whole could not be kept (server gone, disk full).
QString ZLNichtGespeichertText();
