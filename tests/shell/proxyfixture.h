#pragma once
// The program behind the pacing proxy: the emulated unit on loopback and the program's link pointed
// at a proxy that can hold, repeat, break or drop the unit's answers.
#include "pacingproxy.h"
#include "pagefixture.h"

#include <memory>

class PageWithUnitBehindProxy : public PageWithUnit {
protected:
    // backoffTicks: the link's Backoff Timer, the time it gives an answer.
    explicit PageWithUnitBehindProxy(const char* backoffTicks) : backoffTicks_(backoffTicks) {}

    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        proxy = std::make_unique<PacingProxy>(emulator->tcpPort());
        ASSERT_TRUE(proxy->start());
        proxy->setBaudRate(0);
        testenv::pointLinkAtLoopback(proxy->port(), backoffTicks_);
        FormMainFixture::SetUp();
    }
    void TearDown() override
    {
        PageWithUnit::TearDown();
        proxy.reset();
    }

    std::unique_ptr<PacingProxy> proxy;

private:
    const char* backoffTicks_;
};
