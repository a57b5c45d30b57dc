#pragma once

#include <QLabel>

namespace pelorix::views {

// The header of a section of a settings page: the title exactly as written (never upper-cased),
// in the subheadline size, semibold, in the primary text colour; announced as a heading.
class SettingsSectionHeader final : public QLabel {
    Q_OBJECT

public:
    explicit SettingsSectionHeader(const QString& title, QWidget* parent = nullptr);
};

}  // namespace pelorix::views
