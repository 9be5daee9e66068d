rfid_add_test(tst_hexentry SOURCES tst_hexentry.cpp LIBS rfid_widgets)
