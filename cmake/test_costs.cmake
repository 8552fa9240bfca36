# The order in which ctest starts the tests. With -j it starts the costliest
# first, but a fresh build folder has no measures of its own yet
# (Testing/Temporary/CTestCostData.txt, which ctest keeps and prefers once
# the tests have run there), and in the order of definition one of the
# longest tests would start among the last and hold the run open alone. So
# the longest tests carry their cost: the seconds each took in a whole run
# with ctest -j8 on a busy eight-core machine (load about 27), in the normal
# build and in the sanitizer build.
#
#   test                                       normal  sanitizer
set(vexo_test_costs
    scripts_demo_reports_test                    310      0
    kestrun_server_office_test                   280    760
    vexos_acceptance_test                        220      0
    tools_runs_during_saves_test                 220    270
    kestrun_addendum_process_test                180    670
    kestrun_demo_reports_pdf_test                170    500
    platform_recordengine_test                    90    130
    kestrun_transaction_report_test               75    365
    platform_recordengine_locks_test              75    125
    vexo_store_report_set_processes_test          60    110
    vexo_store_lock_wait_test                     60     80
    vexo_manager_windows_server_outage_test       55     80
    vexo_manager_windows_keys_test                55     90
    platform_recordengine_server_waits_test       55     80
    vexo_store_server_outage_test                 55     80
    kestrun_setup_definition_snapshot_test        50    140
    vexo_designer_window_test                     50    340
    kestrun_transaction_descriptions_test         50    230
    kestrun_wide_reports_pdf_test                 50    140
    kestrun_per_cent_columns_test                 50    150
    scripts_command_line_test                     50     70
    kestrun_process_test                          45    200
    tools_delayed_run_process_test                25    155
    vexo_designer_ranges_calc_window_test         25    140
    vexo_designer_editing_window_test             25    125
    vexo_manager_windows_manager_wiring_test      25    115
    tools_demo_office_test                        10    105
    kestrun_docket_report_test                    20    105
    kestrun_output_moment_process_test            20    105
    kestrun_cases_report_test                     20    100)

# vexo_test_cost(<name>): gives the test <name>, if the table holds it, its
# cost in this build (vexo_test calls it where the test is defined).
function(vexo_test_cost name)
  list(FIND vexo_test_costs ${name} at)
  if(at LESS 0)
    return()
  endif()
  if(VEXO_SANITIZE)
    math(EXPR at "${at} + 2")
  else()
    math(EXPR at "${at} + 1")
  endif()
  list(GET vexo_test_costs ${at} cost)
  if(cost GREATER 0)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()
