/*
 * The caller hands a title and a class to Execute and, if it returns true, reads the choice from
 * the public strings and boxes.
 */
#pragma once
// The options of the school-recommendation lists: year, class and sex.

#include "lists/ListDialogParts.h"

#include "platform/ui/WidgetsFwd.h"

class TfrmSLEListenPrint : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmSLEListenPrint(QWidget *parent = nullptr);
    bool Execute(const QString &sTitle, const QString &sKlasse);
    void Vorbereiten(const QString &sTitle, const QString &sKlasse);
    void KlassenFuellen(const QString &sKlasse);
    void Uebernehmen(bool ok);
    // After OK Klasse may be "<Alle>"; Geschlecht is "W", "M" or empty for both.
    QString Klasse, Geschlecht;
    QComboBox *cbSchuljahr, *cbKlassen, *cbGeschlecht;
    QCheckBox *cbMW;
    QGroupBox *gbAuswahl;
    QLabel *lbKeine;
};
