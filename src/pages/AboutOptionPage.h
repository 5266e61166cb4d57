#pragma once
// "About": the way to the product's terms of service and privacy policy.
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <memory>

class AboutOptionPage : public Page {
    Q_OBJECT
public:
    explicit AboutOptionPage(QWidget *parent = nullptr);

private:
    // The legal pages open as pages of their own, not through the route table.
    void open(std::unique_ptr<QWidget> page);
};
