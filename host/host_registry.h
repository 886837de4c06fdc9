#pragma once
// The system registry of the stand-in OS. Keys and values live in the text
// file "hardware/registry.txt" under the device root (its form, close to a
// registry export, is in docs/devices.md); programs re-read it when it
// changed, and every change is written back at once. A missing file starts
// as the device's factory registry.
//
// Results are the device OS's error numbers: HOST_ERROR_SUCCESS (0),
// HOST_ERROR_FILE_NOT_FOUND for a missing key or value, HOST_ERROR_MORE_DATA
// when the caller's buffer is too small, HOST_ERROR_INVALID_HANDLE.
// Opening a key never creates it; only hostRegCreateKey does.

#include <cstdint>
#include <string>

typedef uint32_t HostRegKey;
constexpr HostRegKey HOST_HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HostRegKey HOST_HKEY_CURRENT_USER = 0x80000001u;
constexpr HostRegKey HOST_HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HostRegKey HOST_HKEY_USERS = 0x80000003u;

constexpr uint32_t HOST_KEY_READ = 0x00020019u;
constexpr uint32_t HOST_KEY_ALL_ACCESS = 0x000F003Fu;

constexpr uint32_t HOST_REG_SZ = 1;
constexpr uint32_t HOST_REG_BINARY = 3;
constexpr uint32_t HOST_REG_DWORD = 4;
constexpr uint32_t HOST_REG_MULTI_SZ = 7;

// parent: a root key or an open key; subKey may be empty (the parent itself).
uint32_t hostRegOpenKey(HostRegKey parent, const char16_t* subKey, uint32_t access, HostRegKey* key);
uint32_t hostRegCreateKey(HostRegKey parent, const char16_t* subKey, HostRegKey* key);
// Reads a value (name null or empty: the key's default value). With data
// null only *size and *type are set.
uint32_t hostRegQueryValue(HostRegKey key, const char16_t* name, uint32_t* type, void* data, uint32_t* size);
// REG_SZ data are UTF-16 with their closing NUL, as the device keeps them.
uint32_t hostRegSetValue(HostRegKey key, const char16_t* name, uint32_t type, const void* data, uint32_t size);
uint32_t hostRegCloseKey(HostRegKey key);
// Changes are on disk already; the flush is recorded in the call log.
uint32_t hostRegFlushKey(HostRegKey key);

// The host path of the registry file under the current device root.
std::string hostRegistryPath();
