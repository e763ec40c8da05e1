#pragma once
// The program behind a serial server that can hold, repeat, break or drop the unit's answers: by
// default the emulated unit's handling behind a simulated line, in its time (the link's lateness is
// what is checked, and its seconds pass without waiting); a fixture that checks what only real
// sockets show sets simulated to false in its constructor and gets the pacing proxy on loopback.
#include "pacedlink.h"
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
        if (simulated) {
            proxy = std::make_unique<PacedLink>(std::make_unique<SimLine>(*unit));
            testenv::pointLinkAtLoopback(emulator->tcpPort(), backoffTicks_);
        } else {
            auto real = std::make_unique<PacingProxy>(emulator->tcpPort());
            ASSERT_TRUE(real->start());
            real->setBaudRate(0);
            testenv::pointLinkAtLoopback(real->port(), backoffTicks_);
            proxy = std::make_unique<PacedLink>(std::move(real));
        }
        FormMainFixture::SetUp();
        if (simulated) {
            ASSERT_TRUE(proxy->sim().attach());
        }
    }
    void TearDown() override
    {
        if (proxy)
            proxy->watch(0, nullptr);
        PageWithUnit::TearDown();
        proxy.reset();
    }

    bool simulated = true;
    std::unique_ptr<PacedLink> proxy;

private:
    const char* backoffTicks_;
};
