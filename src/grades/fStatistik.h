#pragma once
// "Statistik": pupil counts by category as a table, for the whole school or by
// class, and for the overview a stacked bar chart of boys and girls per class.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class QBarSet;
class QChartView;

class TfrmStatistik : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatistik(db::Connection &c, QWidget *parent = nullptr);

    bool execute();
    // Opening without showing (tests): caption, grouping caption, the overview built.
    void Vorbereiten();
    // Builds the table (and the overview's chart) of the category.
    void Bereich(const QString &bereich);
    QString FBereich;
    // The whole table as tab-separated text, headings first.
    QString TabellenText() const;
    void KopierenInZwischenablage();

private:
    void aufbauen();
    void spaltenLayout();

    db::Connection &FDB;
    QTreeWidget *tvFormu;
    QRadioButton *rbSchule, *rbSortGruppen;
    QLabel *lbTitel;
    QTableView *dbg;
    QStandardItemModel *FModel;
    QChartView *Chart;
    QBarSet *Series1 = nullptr, *Series2 = nullptr; // boys and girls of the overview's chart
};
