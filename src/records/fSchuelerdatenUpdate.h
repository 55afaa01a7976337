#pragma once
// Writes one value into one master-data column of every unlocked pupil of a
// class (or the marked pupils, or all who have not left), in one statement.

#include <QDialog>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmSchuelerdatenUpdate : public QDialog {
    Q_OBJECT
public:
    enum class Art { Text, Datum, Zahl };
    struct Feld {
        QString Eintrag;
        QString Spalte;
        Art Kind;
    };
    static const QList<Feld> &Felder();

    TfrmSchuelerdatenUpdate(db::Connection &c, QWidget *parent = nullptr);

    // Entry point of the main window: the window for the class choice
    // ("<M>", "<alle>" or a class), the field preset when given. Always false.
    static bool Execute(const QString &AKlasse, const QString &AFeld = QString(), QWidget *parent = nullptr);
    bool execute(const QString &AKlasse, const QString &AFeld);

    void setKlasse(const QString &AKlasse);
    // Runs " Ausführen": the number of pupils changed, -1 when refused or cancelled.
    int Ausfuehren();
    void refreshButtons();

private:
    db::Connection &FDB;
    QString FKlasse;
    QLabel *lbKlasse;
    QComboBox *cbFeldname;
    QLineEdit *eData;
    QPushButton *btAusfuehren;
    QPushButton *btBackup;
};
