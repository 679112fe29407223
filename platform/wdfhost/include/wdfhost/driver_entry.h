#pragma once

#include "wdfhost/framework.h"

#include <string>

// The entry of the driver linked into phantbusd (provided by the driver
// library); registryPath is the driver's service key.
wdf::NTSTATUS DriverEntry(wdf::Driver& driver, const std::string& registryPath);
