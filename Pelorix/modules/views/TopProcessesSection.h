#pragma once

#include <QWidget>

#include "Pelorix/modules/TopProcessesPresentation.h"

class QVBoxLayout;

namespace pelorix::views {

// The "Top Processes" block at the end of the processor, memory, disk and network popovers: a
// heading, then either the guidance line or one row per process (name, truncated in the middle,
// and its value; network rows show download before upload in their direction colours). It only
// lays out what the presentation says.
class TopProcessesSection final : public QWidget {
    Q_OBJECT
public:
    explicit TopProcessesSection(TopProcessesPresentation presentation = {}, QWidget* parent = nullptr);

    void setPresentation(TopProcessesPresentation presentation);
    const TopProcessesPresentation& presentation() const { return presentation_; }

    static constexpr int sectionWidth = 296;
    static constexpr int contentMinimumHeight = 86;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildContent();

    TopProcessesPresentation presentation_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace pelorix::views
