#pragma once
// The options of a grade list: half-year, class, earlier report cards and order.

#include "lists/ListDialogParts.h"

#include "platform/ui/WidgetsFwd.h"

class TfrmZensurenlisteAuswahl : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmZensurenlisteAuswahl(QWidget *parent = nullptr);
    bool Execute(const QString &aFormular, const QString &aSchuljahr, int aHalbjahr, const QString &aKlasse);
    // The steps of Execute without showing.
    void Vorbereiten(const QString &aFormular, const QString &aSchuljahr, int aHalbjahr, const QString &aKlasse);
    void KlassenFuellen();
    void Zaehlen();

    QString Schuljahr, Klasse;
    int Halbjahr = 0;
    QComboBox *cbHalbjahr, *cbKlassen, *cbVorzeugnisseAbStufe, *cbSort;
    QCheckBox *cbZensurenlisteAlleHalbjahre;
    QLabel *lbZeugnisAnzahl, *lbHinweisKeinZeugnis, *lbHinweis;

private:
    QString FKlasse;
};
