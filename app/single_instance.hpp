#pragma once

namespace ffb {

inline constexpr const char* APP_MUTEX_NAME = "OstravikVelantor_SingleInstanceMutex";
inline constexpr const char* PRODUCT_TITLE = "Ostravik Velantor";
inline constexpr const char* ALREADY_RUNNING_TEXT =
    "O programa ja esta aberto.\nFecha a instancia anterior antes de abrir de novo.";

// Takes the system-wide single-instance object and holds it for the life of the process.
// Returns false only when another instance holds it; any other failure lets the start go on.
bool acquire_instance_mutex();

// Modal warning with an OK button; returns when the user has closed it.
void show_warning_box(const char* title, const char* text);

// Returns only if no other instance runs; otherwise warns and ends the process with status 1.
void ensure_single_instance();

}  // namespace ffb
