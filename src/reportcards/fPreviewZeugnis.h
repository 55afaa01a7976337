#pragma once
// The preview window "Vorschau": a stored report card or a template file,
// merged with the print rules and painted as printed; or an empty template
// filled with the sample pupil, editable on request.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"
#include "platform/wp/Pages.h"
#include "reportcards/ZLDruckregeln.h"

namespace wp {
class PageView;
}

class TfrmPreviewZeugnis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreviewZeugnis(QWidget *parent = nullptr);
    ~TfrmPreviewZeugnis() override;

    QString FZeugnisKopf; // the school's own header (empty-template preview)
    QString FAufdruck;    // overprint kind
    bool mEnableEdit = false;
    int FZID = -1;
    TSkala FSkala = TSkala::Noten; // the card's scale (an empty template: 1 to 6)

    // Shows the document (aTextASString, else the file) modally. False only when
    // loading or merging failed; a missing file is said and gives true.
    bool Execute(const QString &Title, const QString &aFileName, const QString &aTextASString,
                 const QString &AAufdruck);
    // The empty template with sample data.
    bool ExecuteLeerformular(const QString &Title, const QString &aFileName, const QString &aTextASString);

    // The same without showing the window (tests and batch callers).
    bool Laden(const QString &Title, const QString &aFileName, const QString &aTextASString,
               const QString &AAufdruck);
    bool LadenLeerformular(const QString &Title, const QString &aFileName, const QString &aTextASString);

    // The card as loaded; shown where the empty template may be edited.
    wp::Editor *editor() const { return wpt; }
    // The printed pages, shown otherwise.
    wp::PageView *seiten() const { return pvSeiten; }
    // A page as printed (the page painter included) at the given resolution.
    QImage renderPage(int page, int dpi) const;

private:
    // `fuellen` changes the read card after its print rules, before the view lays it out.
    bool laden(const QString &aFileName, const QString &aTextASString,
               const std::function<void(wp::Document &)> &fuellen = {});
    void groesseSetzen();
    TDruckregeln regeln(const wp::Document &doc) const;
    void statusZeigen();
    void zeigen();
    wp::PageHook seitenmaler() const;
    void seitenZeigen();

    wp::Editor *wpt;
    wp::PageView *pvSeiten;
    QLabel *lbStatus[4];
    QString FOrdner; // folder of the file last loaded
};

// The empty-template preview for callers below the report cards (template chooser, print centre).
bool PreviewLeerformular(QWidget *owner, const QString &fileName, const QString &text, bool enableEdit = false);
