/*
 * Installs a headless host with a 640 x 480 screen, then runs the registered tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "host/headless/headless_host.h"
#include "host/host.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  host::install(std::make_unique<host::HeadlessHost>(640, 480));
  return RUN_ALL_TESTS();
}
