#pragma once
// What the two grade grid windows (the class table and the conference overview)
// share: buttons that leave the keyboard in the grid, the zoom slider, printing
// and exporting the grid, and closing only after the save check.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmNotengitter : public QDialog {
    Q_OBJECT
public:
    // A resizable window of that object name and title, laid out top to bottom without margins.
    TfrmNotengitter(const QString &name, const QString &titel, QWidget *parent);

    // The save check before actions that reload or leave: false stops the action.
    virtual bool SaveCheck() = 0;

protected:
    // A button that takes no focus: the keyboard stays in the grid.
    static QPushButton *knopf(QWidget *parent, const char *name, const QString &text);
    // The zoom slider, steps -2 to 10.
    static QSlider *zoomRegler(QWidget *parent);
    // The grid's zoom for a step of the slider.
    static void zoomSetzen(ui::StringGrid *grid, int stufe);
    // Sets up the printer for the grid and lets the user choose it; false when cancelled.
    bool druckerWaehlen(QPrinter *printer, int spalten);
    // The rows into the clipboard as tab-separated text, and says so in a box.
    void inZwischenablage(const QList<QStringList> &zeilen, const QString &hinweis);
    // Asks for a file name (proposed in the folder chosen last) and writes the rows as a
    // sheet; kopfHoehe > 0 sets the height of the heading row in points.
    void alsExcelSpeichern(const QString &titel, const QString &dateiname, const QString &blatt,
                           const QList<QStringList> &zeilen, double kopfHoehe = 0);

    // "Schließen": only after the save check.
    void schliessen();
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

    // The window's layout, top to bottom.
    QVBoxLayout *FLayout;
    // Shown in the name cell: the row has a report card; the card is locked.
    QIcon FSymbolZeugnis;
    QIcon FSymbolGesperrt;
    // Closed by "Schließen" (or Esc), not otherwise.
    bool FClosingOk = false;

private:
    QString FXlsOrdner;
};
