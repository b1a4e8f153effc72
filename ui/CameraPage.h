#pragma once

#include <QString>

class CCameraData;

// One page of a camera's settings dialog. The dialog edits a copy of the
// camera's record: it loads every page from the copy when it opens (and after
// "Default"), and saves every page into it before "OK" or "Apply" checks and
// applies it. A page's widget is the object that implements this.
class ICameraPage {
public:
    virtual ~ICameraPage() = default;

    // The tab's title ("Basic", "Motion Detection", ...).
    virtual QString PageTitle() const = 0;
    // Shows the record's values.
    virtual void Load(const CCameraData& camera) = 0;
    // Writes the page's values into the record; fields the page does not own
    // are left as they are.
    virtual void Save(CCameraData& camera) const = 0;
    // "OK" or "Apply" stored the record (`camera`, as now in the table): a
    // page that keeps settings beside it stores them too.
    virtual void Applied(const CCameraData& /*camera*/) {}
    // The dialog is being closed or hidden: a page with a live preview stops it.
    virtual void Leave() {}
};
