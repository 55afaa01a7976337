#pragma once
// The school data dialog: edits gSchule on five pages and writes the legacy
// ini file. Offered by the school record; the settings dialog is the everyday editor.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TZLSchule;

class TfrmSchuldaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuldaten(QWidget *parent = nullptr);
    ~TfrmSchuldaten() override;

    // Entry point (the record's ShowDialog): fills from gSchule, shows modally and,
    // after OK, takes the values back and saves. Cancel leaves gSchule as it was.
    static bool ShowDialog(QWidget *parent = nullptr);
    bool execute();

    void Fill();
    // Takes the values back into gSchule (and the report-card header); false when a date is invalid.
    bool TakeOver();
    void ChooseSchuljahr(const QString &schuljahr);
    // The school years offered: ten before today's to two after, and the stored one.
    static QStringList Schuljahre(const QString &stored);
    ui::StringGrid *dates() const { return sgTermine; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearDate();
    QLineEdit *edit(const char *name);
    void fillDates();
    TZLSchule *FBackup = nullptr;
    QString FSchuljahr;
    QComboBox *cbBundesland, *cbGruppen, *cbAnrede, *cbUnterschrift, *cbSchuljahr, *cbHalbjahr;
    QLabel *lbLand;
    QPlainTextEdit *ePostanschrift;
    ui::StringGrid *sgTermine;
};
