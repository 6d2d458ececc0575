// Who holds the camera, the microphone and the clipboard without being asked: the framed service, and a frame of
// another origin inside it only when the service hands them on with the frame's `allow` attribute. Everything
// else is refused. The states are the engine's own answers to navigator.permissions.query, read in real frames:
// the service, and a frame of another site that the service builds.
#include <gtest/gtest.h>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

const json kGranted = {{"camera", "granted"},
                       {"microphone", "granted"},
                       {"clipboard-read", "granted"},
                       {"clipboard-write", "granted"},
                       {"geolocation", "denied"}};
const json kRefused = {{"camera", "denied"},
                       {"microphone", "denied"},
                       {"clipboard-read", "denied"},
                       {"clipboard-write", "denied"},
                       {"geolocation", "denied"}};

const std::string kQuery = R"((async () => {
  const names = ['camera', 'microphone', 'clipboard-read', 'clipboard-write', 'geolocation'];
  const states = await Promise.all(names.map((name) => navigator.permissions.query({name}).then((s) => s.state,
                                                                                             (e) => e.name)));
  return Object.fromEntries(names.map((n, i) => [n, states[i]]));
})())";

using DelegatedGrants = FramedServiceTest;

TEST_F(DelegatedGrants, TheServiceHoldsTheGrants) {
  auto service = host_->eval(kQuery, framed_);
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ(*service, kGranted);
}

// A frame of another site inside the service, with the `allow` attribute the service gives it.
struct BuiltFrame {
  const char* allow;
  json expected;
};

TEST_F(DelegatedGrants, AFrameOfAnotherSiteHoldsOnlyWhatTheServiceHandsOn) {
  const BuiltFrame cases[] = {
      {"camera; microphone; clipboard-read; clipboard-write", kGranted},
      {"", kRefused},
      {"camera",
       {{"camera", "granted"},
        {"microphone", "denied"},
        {"clipboard-read", "denied"},
        {"clipboard-write", "denied"},
        {"geolocation", "denied"}}},
  };
  for (const auto& built : cases) {
    SCOPED_TRACE(std::string("allow=\"") + built.allow + "\"");
    auto states = host_->eval(std::string(R"((async () => new Promise((answer) => {
      const frame = document.createElement('iframe');
      frame.allow = )") + json(built.allow).dump() +
                                  R"(;
      frame.src = 'https://)" + kOtherSiteHost +
                                  R"(/app/permissions';
      const heard = (e) => {
        if (e.source !== frame.contentWindow) return;
        removeEventListener('message', heard);
        frame.remove();
        answer(e.data.permissions);
      };
      addEventListener('message', heard);
      document.body.append(frame);
    }))())",
                              framed_);
    ASSERT_TRUE(states) << states.error();
    EXPECT_EQ(*states, built.expected);
  }
}

}  // namespace
}  // namespace palumeno::testing
