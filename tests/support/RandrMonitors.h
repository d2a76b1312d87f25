#pragma once

// Monitors as RandR lists them on the test's X server (xrandr --setmonitor), as a desktop with
// several monitors has them: the first holds the server's one output ("screen", Xvfb's), the
// others none. Made before the application, which reads them as it starts; taken back when it goes.

#include <QRect>

#include <cstdlib>
#include <string>
#include <vector>

namespace zelmor::testing {

class RandrMonitors {
public:
    struct Monitor {
        std::string name;
        QRect rect;  // device pixels
    };

    explicit RandrMonitors(std::vector<Monitor> monitors) : monitors_(std::move(monitors))
    {
        for (size_t i = 0; i < monitors_.size(); ++i) {
            const QRect& m = monitors_[i].rect;
            set_ = run("xrandr --setmonitor " + monitors_[i].name + " " + std::to_string(m.width()) + "/300x"
                       + std::to_string(m.height()) + "/200+" + std::to_string(m.x()) + "+" + std::to_string(m.y())
                       + (i == 0 ? " screen" : " none"))
                   && set_;
        }
    }
    // Named m0, m1, … in order.
    explicit RandrMonitors(const std::vector<QRect>& rects) : RandrMonitors(named(rects)) {}
    ~RandrMonitors()
    {
        for (auto monitor = monitors_.rbegin(); monitor != monitors_.rend(); ++monitor)
            run("xrandr --delmonitor " + monitor->name);
    }
    RandrMonitors(const RandrMonitors&) = delete;
    RandrMonitors& operator=(const RandrMonitors&) = delete;

    bool isSet() const { return set_; }

private:
    static bool run(const std::string& command) { return std::system((command + " >/dev/null").c_str()) == 0; }
    static std::vector<Monitor> named(const std::vector<QRect>& rects)
    {
        std::vector<Monitor> monitors;
        for (size_t i = 0; i < rects.size(); ++i)
            monitors.push_back({"m" + std::to_string(i), rects[i]});
        return monitors;
    }

    std::vector<Monitor> monitors_;
    bool set_ = true;
};

}  // namespace zelmor::testing
