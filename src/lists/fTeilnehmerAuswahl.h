#pragma once
// The options of the participation lists: class and sex for the electives and
// religion/language lists; with the group, remedial or all-day offer for the
// participant lists.

#include "lists/ListDialogParts.h"

#include "platform/ui/WidgetsFwd.h"

class TfrmPrintTeilnehmerlisteWFRESprachen : public TListAuswahlDialog {
    Q_OBJECT
public:
    explicit TfrmPrintTeilnehmerlisteWFRESprachen(QWidget *parent = nullptr);
    bool Execute(const QString &sTitle);
    void Vorbereiten(const QString &sTitle);
    QComboBox *cbKlassen, *cbGeschlecht;

protected:
    TfrmPrintTeilnehmerlisteWFRESprachen(const QString &objectName, const QString &design, QWidget *parent);
};

class TfrmTeilnehmerAuswahl : public TfrmPrintTeilnehmerlisteWFRESprachen {
    Q_OBJECT
public:
    explicit TfrmTeilnehmerAuswahl(QWidget *parent = nullptr);
    // The chosen entry ("code=label") after OK, else empty. AGruppe: the
    // selection-list category ("AG", "FU" or "GTA").
    QString Execute(const QString &sTitle, const QString &AGruppe);
    void Vorbereiten(const QString &sTitle, const QString &AGruppe);
    void AuswahlFuellen();
    QComboBox *cbAuswahl;
    QCheckBox *cbAnschrift, *cbSNR;
    QToolButton *btAG;

private:
    QString FGruppe;
};
