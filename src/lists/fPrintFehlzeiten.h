#pragma once
// The options of the absence lists: period and class.

#include "lists/ListDialogParts.h"

#include <QDate>

#include "platform/ui/WidgetsFwd.h"

class TfrmPrintFehlzeiten : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmPrintFehlzeiten(QWidget *parent = nullptr);
    // sKlasse empty: all classes; "*": the first class; else that class.
    bool Execute(const QString &sTitle, const QString &sKlasse);
    void Vorbereiten(const QString &sTitle, const QString &sKlasse);
    void Uebernehmen(bool ok);

    QString Klasse;
    QDate DatumVon() const;
    QDate DatumBis() const;
    QDateEdit *eDatumVon, *eDatumBis;
    QComboBox *cbKlassen;
    QRadioButton *rbKlasse, *rbAlle, *rbMark;
    QCheckBox *cbMW;
};
