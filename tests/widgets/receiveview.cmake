rfid_add_test(tst_receiveview SOURCES tst_receiveview.cpp LIBS rfid_widgets)
