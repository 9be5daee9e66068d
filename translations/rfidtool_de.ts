<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ReceiveSave</name>
    <message>
        <source>Text as shown (*.txt)</source>
        <translation>Text wie angezeigt (*.txt)</translation>
    </message>
    <message>
        <source>Received bytes (*.bin)</source>
        <translation>Empfangene Bytes (*.bin)</translation>
    </message>
    <message>
        <source>Save Receive Area</source>
        <translation>Empfangsbereich speichern</translation>
    </message>
    <message>
        <source>Saving the Receive Area to %1</source>
        <translation>Der Empfangsbereich wird in %1 gespeichert</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The Receive Area was not saved to %1.</source>
        <translation>Der Empfangsbereich wurde nicht in %1 gespeichert.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>%1
The Receive Area keeps everything it shows.</source>
        <translation>%1
Der Empfangsbereich behält alles, was er anzeigt.</translation>
    </message>
</context>
<context>
    <name>ReplyCaption</name>
    <message>
        <source>Fail to read</source>
        <translation>Lesen fehlgeschlagen</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Add Success</source>
        <translation>Hinzugefügt</translation>
    </message>
    <message>
        <source>Unable to add</source>
        <translation>Hinzufügen nicht möglich</translation>
    </message>
    <message>
        <source>Delect Success</source>
        <translation>Entfernt</translation>
    </message>
    <message>
        <source>Unable to Delect</source>
        <translation>Entfernen nicht möglich</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>rfid::app::FunctionButton</name>
    <message>
        <source>Card Type</source>
        <translation>Kartentyp</translation>
    </message>
    <message>
        <source>Card SN</source>
        <translation>Karten-SN</translation>
    </message>
    <message>
        <source>Add2List</source>
        <translation>Zur Liste</translation>
    </message>
    <message>
        <source>ReMovList</source>
        <translation>Aus Liste</translation>
    </message>
    <message>
        <source>IfInList</source>
        <translation>In Liste?</translation>
    </message>
    <message>
        <source>W/R Card</source>
        <translation>S/L Karte</translation>
    </message>
    <message>
        <source>W/R EEP</source>
        <translation>S/L EEP</translation>
    </message>
</context>
<context>
    <name>rfid::app::MainWindow</name>
    <message>
        <source>RFID Software            %1</source>
        <translation>RFID Software            %1</translation>
    </message>
    <message>
        <source>Port Setting</source>
        <translation>Port-Einstellung</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <source>Port indicator</source>
        <translation>Port-Anzeige</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>Funktion</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Receive Area</source>
        <translation>Empfangsbereich</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>Show received bytes as hex</source>
        <translation>Empfangene Bytes hexadezimal anzeigen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Protocol &amp;trace</source>
        <translation>&amp;Protokollmitschnitt</translation>
    </message>
    <message>
        <source>Card &amp;map</source>
        <translation>Karten&amp;übersicht</translation>
    </message>
    <message>
        <source>Module t&amp;est</source>
        <translation>Modul&amp;test</translation>
    </message>
    <message>
        <source>Send Area</source>
        <translation>Sendebereich</translation>
    </message>
    <message>
        <source>Send the text as hex bytes</source>
        <translation>Den Text als Hex-Bytes senden</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Please close the port first</source>
        <translation>Bitte zuerst den Port schließen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The device of COM%1 has gone away; the port is closed.</source>
        <translation>Das Gerät von COM%1 ist nicht mehr da; der Port ist geschlossen.</translation>
    </message>
    <message>
        <source>The device %1 has gone away; the port is closed.</source>
        <translation>Das Gerät %1 ist nicht mehr da; der Port ist geschlossen.</translation>
    </message>
    <message>
        <source>The port does not take the rate %1</source>
        <translation>Der Port nimmt die Baudrate %1 nicht an</translation>
    </message>
    <message>
        <source>COM ERROR</source>
        <translation>COM-FEHLER</translation>
    </message>
    <message>
        <source>See the ports in the port list</source>
        <translation>Die Ports stehen in der Port-Liste</translation>
    </message>
    <message>
        <source>Com doesn&apos;t exist or is already used by other software</source>
        <translation>Den COM-Port gibt es nicht, oder ein anderes Programm benutzt ihn schon</translation>
    </message>
    <message>
        <source>CLOSE COM</source>
        <translation>COM SCHLIESSEN</translation>
    </message>
    <message>
        <source>OPEN COM</source>
        <translation>COM ÖFFNEN</translation>
    </message>
    <message>
        <source>Enter Data First</source>
        <translation>Zuerst Daten eingeben</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>. Nothing was sent.</source>
        <translation>. Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The port refused the data</source>
        <translation>Der Port hat die Daten abgelehnt</translation>
    </message>
    <message>
        <source>Reconnect it and open the port again.</source>
        <translation>Schließen Sie es wieder an und öffnen Sie den Port erneut.</translation>
    </message>
    <message>
        <source>%1: the port %2 chosen last time is not there now; %3 is chosen.</source>
        <translation>%1: Der zuletzt gewählte Port %2 ist jetzt nicht vorhanden; %3 ist gewählt.</translation>
    </message>
    <message>
        <source>%1: the rate %2 chosen last time is not one of the list; %3 is shown.</source>
        <translation>%1: Die zuletzt gewählte Baudrate %2 steht nicht in der Liste; %3 wird angezeigt.</translation>
    </message>
</context>
<context>
    <name>rfid::app::SendTools</name>
    <message>
        <source>Hex: %1</source>
        <translation>Hex: %1</translation>
    </message>
    <message>
        <source>1 byte</source>
        <translation>1 Byte</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>1 time</source>
        <translation>1-mal</translation>
    </message>
    <message>
        <source>%1 times</source>
        <translation>%1-mal</translation>
    </message>
    <message>
        <source>Send history</source>
        <translation>Sendeverlauf</translation>
    </message>
    <message>
        <source>Sent before (Ctrl+Up)</source>
        <translation>Verlauf (Strg+Auf)</translation>
    </message>
    <message>
        <source>Repeat every</source>
        <translation>Senden alle</translation>
    </message>
    <message>
        <source>Repeat interval</source>
        <translation>Wiederholabstand</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>Send file…</source>
        <translation>Datei senden…</translation>
    </message>
    <message>
        <source>File sent</source>
        <translation>Datei gesendet</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Send status</source>
        <translation>Sendestatus</translation>
    </message>
    <message>
        <source>Repeat stopped: sent %1</source>
        <translation>Wiederholung beendet: %1 gesendet</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Enter Data First</source>
        <translation>Zuerst Daten eingeben</translation>
    </message>
    <message>
        <source>. Nothing was sent.</source>
        <translation>. Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The Send Area&apos;s %1 take %2 ms on the line at %3 baud: repeat every %2 ms or more. The interval is now %2 ms; click Repeat every again to start.</source>
        <translation>Die %1 des Sendebereichs brauchen bei %3 Baud %2 ms auf der Leitung: Wiederholen Sie alle %2 ms oder seltener. Der Abstand ist jetzt %2 ms; klicken Sie zum Start erneut auf „Senden alle“.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Repeat stopped by an error: sent %1</source>
        <translation>Wiederholung durch einen Fehler beendet: %1 gesendet</translation>
    </message>
    <message>
        <source>COM ERROR</source>
        <translation>COM-FEHLER</translation>
    </message>
    <message>
        <source>The port refused the data; the repeat has stopped</source>
        <translation>Der Port hat die Daten abgelehnt; die Wiederholung ist beendet</translation>
    </message>
    <message>
        <source>Repeating: sent %1</source>
        <translation>Wiederholung läuft: %1 gesendet</translation>
    </message>
    <message>
        <source>Repeat stopped, the port closed: sent %1</source>
        <translation>Wiederholung beendet, der Port wurde geschlossen: %1 gesendet</translation>
    </message>
    <message>
        <source>Send a file</source>
        <translation>Eine Datei senden</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>%1 holds %2 MiB, which take about %3 minutes at %4 baud. Send it?</source>
        <translation>%1 enthält %2 MiB, die bei %4 Baud etwa %3 Minuten brauchen. Senden?</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>%1: sent %2</source>
        <translation>%1: %2 gesendet</translation>
    </message>
    <message>
        <source>%1: port closed, sent %2</source>
        <translation>%1: Port geschlossen, %2 gesendet</translation>
    </message>
    <message>
        <source>%1: cancelled, sent %2</source>
        <translation>%1: abgebrochen, %2 gesendet</translation>
    </message>
    <message>
        <source>%1: stopped, sent %2</source>
        <translation>%1: beendet, %2 gesendet</translation>
    </message>
    <message>
        <source>Sending %1 stopped after %2.</source>
        <translation>Das Senden von %1 wurde nach %2 beendet.</translation>
    </message>
</context>
<context>
    <name>rfid::widgets::PagedByteStore</name>
    <message>
        <source>The temporary file in %1 could not be made: %2.</source>
        <translation>Die temporäre Datei in %1 konnte nicht angelegt werden: %2.</translation>
    </message>
    <message>
        <source>The temporary file in %1 could not be written: %2.</source>
        <translation>Die temporäre Datei in %1 konnte nicht geschrieben werden: %2.</translation>
    </message>
</context>
<context>
    <name>rfid::widgets::ReceiveView</name>
    <message>
        <source>The Receive Area cannot move older bytes to a temporary file.</source>
        <translation>Der Empfangsbereich kann ältere Bytes nicht in eine temporäre Datei auslagern.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>%1
Everything received is kept in memory instead; nothing is lost.</source>
        <translation>%1
Alles Empfangene bleibt stattdessen im Arbeitsspeicher; nichts geht verloren.</translation>
    </message>
    <message>
        <source>The Receive Area is full: it holds %1 MiB, its limit.</source>
        <translation>Der Empfangsbereich ist voll: Er enthält %1 MiB, seine Grenze.</translation>
    </message>
    <message>
        <source>Bytes received from now on are not kept. Clear empties it.</source>
        <translation>Ab jetzt empfangene Bytes werden nicht behalten. „Löschen“ leert ihn.</translation>
    </message>
    <message>
        <source>The selection is too large to copy: %1 characters (%2).</source>
        <translation>Die Auswahl ist zu groß zum Kopieren: %1 Zeichen (%2).</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Copy takes up to %1 characters. Save As saves everything the Receive Area holds to a file.</source>
        <translation>Kopieren nimmt bis zu %1 Zeichen. „Speichern unter“ speichert alles, was der Empfangsbereich enthält, in eine Datei.</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Speichern unter…</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles auswählen</translation>
    </message>
    <message>
        <source>&amp;Save As…</source>
        <translation>&amp;Speichern unter…</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Löschen</translation>
    </message>
</context>
<context>
    <name>rfid::windows::AccessEditor</name>
    <message>
        <source>Block %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>Blocks %1-%2</source>
        <translation>Blöcke %1-%2</translation>
    </message>
    <message>
        <source>Access conditions of sector %1</source>
        <translation>Zugriffsbedingungen von Sektor %1</translation>
    </message>
    <message>
        <source> (access bits locked for good)</source>
        <translation> (Zugriffsbits endgültig gesperrt)</translation>
    </message>
    <message>
        <source>Trailer (block %1)</source>
        <translation>Trailer (Block %1)</translation>
    </message>
    <message>
        <source>Key A</source>
        <translation>Schlüssel A</translation>
    </message>
    <message>
        <source>Key B</source>
        <translation>Schlüssel B</translation>
    </message>
    <message>
        <source>Access bits %1</source>
        <translation>Zugriffsbits %1</translation>
    </message>
    <message>
        <source>Trailer: %1</source>
        <translation>Trailer: %1</translation>
    </message>
    <message>
        <source>These access bits can never be written again.</source>
        <translation>Diese Zugriffsbits lassen sich nie wieder schreiben.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Access bits locked for good</source>
        <translation>Zugriffsbits endgültig gesperrt</translation>
    </message>
    <message>
        <source>With trailer conditions %1 no key can ever write the access bits of sector %2 again: its conditions become final. Write them all the same?</source>
        <translation>Mit den Trailer-Bedingungen %1 kann kein Schlüssel die Zugriffsbits von Sektor %2 je wieder schreiben: Seine Bedingungen werden endgültig. Trotzdem schreiben?</translation>
    </message>
</context>
<context>
    <name>rfid::windows::AnswerHistogram</name>
    <message>
        <source>Answer times</source>
        <translation>Antwortzeiten</translation>
    </message>
    <message>
        <source>No answer timed yet.</source>
        <translation>Noch keine Antwortzeit gemessen.</translation>
    </message>
    <message>
        <source>%1: %2 answers, median %3 ms, 95th percentile %4 ms, %5 timeouts</source>
        <translation>%1: %2 Antworten, Median %3 ms, 95. Perzentil %4 ms, %5 Zeitüberschreitungen</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1× median %2 p95 %3 ms</source>
        <translation>%1× Median %2 P95 %3 ms</translation>
    </message>
    <message>
        <source>%1 timeouts</source>
        <translation>%1 Zeitüberschreitungen</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardBlockWindow</name>
    <message>
        <source>Write/Read Card</source>
        <translation>Karte schreiben/lesen</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Block Number (DEC)</source>
        <translation>Blocknummer (DEZ)</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Key Type</source>
        <translation>Schlüsseltyp</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Key</source>
        <comment>the field&apos;s short label</comment>
        <translation>Schl.</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardListWindow</name>
    <message>
        <source>Please put the card on the module</source>
        <translation>Bitte die Karte auf das Modul legen</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>(%1 older lines dropped)</source>
        <translation>(%1 ältere Zeilen verworfen)</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardMapModel</name>
    <message>
        <source>manufacturer block: UID %1 (7 bytes, no BCC), SAK %2, ATQA %3</source>
        <translation>Herstellerblock: UID %1 (7 Bytes, kein BCC), SAK %2, ATQA %3</translation>
    </message>
    <message>
        <source>correct</source>
        <translation>richtig</translation>
    </message>
    <message>
        <source>wrong, the UID gives %1</source>
        <translation>falsch, die UID ergibt %1</translation>
    </message>
    <message>
        <source>manufacturer block: UID %1, BCC %2 (%3), SAK %4, ATQA %5</source>
        <translation>Herstellerblock: UID %1, BCC %2 (%3), SAK %4, ATQA %5</translation>
    </message>
    <message>
        <source>sector trailer: key A %1, access bits %2, GPB %3, key B %4</source>
        <translation>Sektor-Trailer: Schlüssel A %1, Zugriffsbits %2, GPB %3, Schlüssel B %4</translation>
    </message>
    <message>
        <source>not known (read as zeros)</source>
        <translation>unbekannt (als Nullen gelesen)</translation>
    </message>
    <message>
        <source>; INCONSISTENT access bits: a card locks this sector for good</source>
        <translation>; WIDERSPRÜCHLICHE Zugriffsbits: Eine Karte sperrt diesen Sektor endgültig</translation>
    </message>
    <message>
        <source>not read yet</source>
        <translation>noch nicht gelesen</translation>
    </message>
    <message>
        <source>not read: %1</source>
        <translation>nicht gelesen: %1</translation>
    </message>
    <message>
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Access conditions</source>
        <translation>Zugriffsbedingungen</translation>
    </message>
    <message>
        <source>Sector %1</source>
        <translation>Sektor %1</translation>
    </message>
    <message>
        <source>blocks %1-%2</source>
        <translation>Blöcke %1-%2</translation>
    </message>
    <message>
        <source>INCONSISTENT access bits</source>
        <translation>WIDERSPRÜCHLICHE Zugriffsbits</translation>
    </message>
    <message>
        <source>; DIFFERS: read in one of the two only</source>
        <translation>; ABWEICHEND: nur in einem der beiden gelesen</translation>
    </message>
    <message>
        <source>; DIFFERS at bytes %1</source>
        <translation>; ABWEICHEND bei den Bytes %1</translation>
    </message>
    <message>
        <source>: %1 has %2</source>
        <translation>: %1 enthält %2</translation>
    </message>
    <message>
        <source>Block %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>value block: value %1, address %2</source>
        <translation>Wertblock: Wert %1, Adresse %2</translation>
    </message>
    <message>
        <source>data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>not known: the trailer was not read</source>
        <translation>unbekannt: Der Trailer wurde nicht gelesen</translation>
    </message>
    <message>
        <source>read %1; never written: the manufacturer&apos;s block</source>
        <translation>lesen %1; schreiben nie: der Block des Herstellers</translation>
    </message>
    <message>
        <source> (INCONSISTENT bits: the card locks the sector)</source>
        <translation> (WIDERSPRÜCHLICHE Bits: Die Karte sperrt den Sektor)</translation>
    </message>
    <message>
        <source>Access conditions: %1</source>
        <translation>Zugriffsbedingungen: %1</translation>
    </message>
    <message>
        <source>Sector %1, as this trailer sets it:</source>
        <translation>Sektor %1, wie dieser Trailer ihn festlegt:</translation>
    </message>
    <message>
        <source>block %1</source>
        <translation>Block %1</translation>
    </message>
    <message>
        <source>opened with %1</source>
        <translation>geöffnet mit %1</translation>
    </message>
    <message>
        <source>key %1 %2</source>
        <translation>Schlüssel %1 %2</translation>
    </message>
    <message>
        <source>keys not known</source>
        <translation>Schlüssel unbekannt</translation>
    </message>
    <message>
        <source>keys from the file: %1</source>
        <translation>Schlüssel aus der Datei: %1</translation>
    </message>
    <message>
        <source>it unread</source>
        <translation>dort ungelesen</translation>
    </message>
    <message>
        <source>Differs: read in one of the two only</source>
        <translation>Abweichend: nur in einem der beiden gelesen</translation>
    </message>
    <message>
        <source>Differs at bytes %1:</source>
        <translation>Abweichend bei den Bytes %1:</translation>
    </message>
    <message>
        <source>not read</source>
        <translation>nicht gelesen</translation>
    </message>
    <message>
        <source>not read: the read stopped before this sector</source>
        <translation>nicht gelesen: Das Lesen endete vor diesem Sektor</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardMapWindow</name>
    <message>
        <source>Card Map</source>
        <translation>Kartenübersicht</translation>
    </message>
    <message>
        <source>Reading the %1: sector %2 of %3… %4 keys tried</source>
        <translation>Die %1-Karte wird gelesen: Sektor %2 von %3… %4 Schlüssel versucht</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>, noch etwa %1</translation>
    </message>
    <message>
        <source>Well-known transport and default keys</source>
        <translation>Bekannte Transport- und Standardschlüssel</translation>
    </message>
    <message>
        <source>the device went away during the read</source>
        <translation>das Gerät ist während des Lesens verschwunden</translation>
    </message>
    <message>
        <source>the read failed at sector %1: %2</source>
        <translation>das Lesen ist bei Sektor %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>the read was cancelled before this sector</source>
        <translation>das Lesen wurde vor diesem Sektor abgebrochen</translation>
    </message>
    <message>
        <source>the card on the module</source>
        <translation>die Karte auf dem Modul</translation>
    </message>
    <message>
        <source>No block differs</source>
        <translation>Kein Block weicht ab</translation>
    </message>
    <message>
        <source>1 block differs</source>
        <translation>1 Block weicht ab</translation>
    </message>
    <message>
        <source>%1 blocks differ</source>
        <translation>%1 Blöcke weichen ab</translation>
    </message>
    <message>
        <source>Card map</source>
        <translation>Kartenübersicht</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Put a card on the module and click Read card.</source>
        <translation>Legen Sie eine Karte auf das Modul und klicken Sie auf „Karte lesen“.</translation>
    </message>
    <message>
        <source>&amp;Read card</source>
        <translation>&amp;Karte lesen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Open file…</source>
        <translation>Datei ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>&amp;Save as…</source>
        <translation>&amp;Speichern unter…</translation>
    </message>
    <message>
        <source>Compare with &amp;file…</source>
        <translation>Mit &amp;Datei vergleichen…</translation>
    </message>
    <message>
        <source>Compare with c&amp;ard</source>
        <translation>Mit Ka&amp;rte vergleichen</translation>
    </message>
    <message>
        <source>&amp;Write all to card</source>
        <translation>Alles auf Karte s&amp;chreiben</translation>
    </message>
    <message>
        <source>Ne&amp;xt difference</source>
        <translation>&amp;Nächster Unterschied</translation>
    </message>
    <message>
        <source>Previo&amp;us difference</source>
        <translation>&amp;Vorheriger Unterschied</translation>
    </message>
    <message>
        <source>with &amp;trailers</source>
        <translation>mit &amp;Trailern</translation>
    </message>
    <message>
        <source>with trailers</source>
        <translation>mit Trailern</translation>
    </message>
    <message>
        <source>Key list</source>
        <translation>Schlüsselliste</translation>
    </message>
    <message>
        <source>One key of 12 hex digits per line; # starts a comment</source>
        <translation>Ein Schlüssel aus 12 Hex-Ziffern pro Zeile; # beginnt einen Kommentar</translation>
    </message>
    <message>
        <source>&amp;Load…</source>
        <translation>&amp;Laden…</translation>
    </message>
    <message>
        <source>Sa&amp;ve…</source>
        <translation>S&amp;ichern…</translation>
    </message>
    <message>
        <source>Save &amp;opening keys…</source>
        <translation>Öffnende Schl&amp;üssel sichern…</translation>
    </message>
    <message>
        <source>&amp;Default keys</source>
        <translation>St&amp;andardschlüssel</translation>
    </message>
    <message>
        <source>Module answer time</source>
        <translation>Antwortzeit des Moduls</translation>
    </message>
    <message>
        <source>How long the module takes to answer a command once it has left the line; each reply is waited for this long plus its line time and 100 ms.</source>
        <translation>Wie lange das Modul für die Antwort auf einen Befehl braucht, sobald dieser die Leitung verlassen hat; auf jede Antwort wird so lange gewartet, dazu ihre Übertragungszeit und 100 ms.</translation>
    </message>
    <message>
        <source>Module &amp;answer time:</source>
        <translation>Antwort&amp;zeit des Moduls:</translation>
    </message>
    <message>
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>Choose a block in the map.</source>
        <translation>Wählen Sie einen Block in der Übersicht.</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Write &amp;block</source>
        <translation>&amp;Block schreiben</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Write &amp;value</source>
        <translation>&amp;Wert schreiben</translation>
    </message>
    <message>
        <source>A&amp;ccess conditions…</source>
        <translation>Zu&amp;griffsbedingungen…</translation>
    </message>
    <message>
        <source>What the block holds and its access conditions</source>
        <translation>Was der Block enthält, und seine Zugriffsbedingungen</translation>
    </message>
    <message>
        <source>The port is closed. Open %1 (%2) at %3 baud?</source>
        <translation>Der Port ist geschlossen. %1 (%2) mit %3 Baud öffnen?</translation>
    </message>
    <message>
        <source>A function is using the port.</source>
        <translation>Eine Funktion benutzt gerade den Port.</translation>
    </message>
    <message>
        <source>Reading the card type…</source>
        <translation>Der Kartentyp wird gelesen…</translation>
    </message>
    <message>
        <source>The device went away.</source>
        <translation>Das Gerät ist nicht mehr da.</translation>
    </message>
    <message>
        <source>The device went away during the read.</source>
        <translation>Das Gerät ist während des Lesens verschwunden.</translation>
    </message>
    <message>
        <source>The read stopped at sector %1: %2. Sectors %1 to %3 were not read.</source>
        <translation>Das Lesen endete bei Sektor %1: %2. Die Sektoren %1 bis %3 wurden nicht gelesen.</translation>
    </message>
    <message>
        <source>Cancelled: sectors %1 to %2 were not read.</source>
        <translation>Abgebrochen: Die Sektoren %1 bis %2 wurden nicht gelesen.</translation>
    </message>
    <message>
        <source>%1: %2 of %3 blocks read in %4 exchanges.</source>
        <translation>%1: %2 von %3 Blöcken in %4 Austauschen gelesen.</translation>
    </message>
    <message>
        <source>Difference %1 of %2: block %3.</source>
        <translation>Unterschied %1 von %2: Block %3.</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <source>Block %1 (sector %2)</source>
        <translation>Block %1 (Sektor %2)</translation>
    </message>
    <message>
        <source>No key opened sector %1 in the last read of this card: read the card first.</source>
        <translation>Beim letzten Lesen dieser Karte hat kein Schlüssel Sektor %1 geöffnet: Lesen Sie zuerst die Karte.</translation>
    </message>
    <message>
        <source>Block %1 was not written: the module says it failed with %2.</source>
        <translation>Block %1 wurde nicht geschrieben: Das Modul meldet einen Fehlschlag mit %2.</translation>
    </message>
    <message>
        <source>Block %1 written; the new access bits deny reading it back.</source>
        <translation>Block %1 geschrieben; die neuen Zugriffsbits verbieten das Zurücklesen.</translation>
    </message>
    <message>
        <source>Block %1 written with %2 and read back.</source>
        <translation>Block %1 mit %2 geschrieben und zurückgelesen.</translation>
    </message>
    <message>
        <source>Choose a block in the map first.</source>
        <translation>Wählen Sie zuerst einen Block in der Übersicht.</translation>
    </message>
    <message>
        <source>Block 0 is the manufacturer&apos;s: it is never written.</source>
        <translation>Block 0 gehört dem Hersteller: Er wird nie beschrieben.</translation>
    </message>
    <message>
        <source>Block %1 is a sector trailer: write it through Access conditions.</source>
        <translation>Block %1 ist ein Sektor-Trailer: Schreiben Sie ihn über „Zugriffsbedingungen“.</translation>
    </message>
    <message>
        <source>The block needs 16 bytes: 32 hex digits.</source>
        <translation>Der Block braucht 16 Bytes: 32 Hex-Ziffern.</translation>
    </message>
    <message>
        <source>Block %1 cannot hold a value: choose a data block.</source>
        <translation>Block %1 kann keinen Wert aufnehmen: Wählen Sie einen Datenblock.</translation>
    </message>
    <message>
        <source>The value must be a whole number from -2147483648 to 2147483647.</source>
        <translation>Der Wert muss eine ganze Zahl von -2147483648 bis 2147483647 sein.</translation>
    </message>
    <message>
        <source>The address must be a number from 0 to 255.</source>
        <translation>Die Adresse muss eine Zahl von 0 bis 255 sein.</translation>
    </message>
    <message>
        <source>Choose a block of the sector in the map first.</source>
        <translation>Wählen Sie zuerst einen Block des Sektors in der Übersicht.</translation>
    </message>
    <message>
        <source>The trailer of sector %1 was not read from the card: read the card first.</source>
        <translation>Der Trailer von Sektor %1 wurde nicht von der Karte gelesen: Lesen Sie zuerst die Karte.</translation>
    </message>
    <message>
        <source>Key files (*.keys *.dic *.txt);;All files (*)</source>
        <translation>Schlüsseldateien (*.keys *.dic *.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Open a card dump</source>
        <translation>Kartenabbild öffnen</translation>
    </message>
    <message>
        <source>Save the card</source>
        <translation>Karte speichern</translation>
    </message>
    <message>
        <source>Load keys</source>
        <translation>Schlüssel laden</translation>
    </message>
    <message>
        <source>Save keys</source>
        <translation>Schlüssel sichern</translation>
    </message>
    <message>
        <source>%1: an %2 image, %3 of %4 blocks read.</source>
        <translation>%1: ein Abbild einer %2-Karte, %3 von %4 Blöcken gelesen.</translation>
    </message>
    <message>
        <source>Saved as %1.</source>
        <translation>Gespeichert als %1.</translation>
    </message>
    <message>
        <source>%1 from %2.</source>
        <translation>%1 (verglichen mit: %2).</translation>
    </message>
    <message>
        <source>(not read)</source>
        <translation>(nicht gelesen)</translation>
    </message>
    <message>
        <source>Block %1 (trailer of sector %2): %3</source>
        <translation>Block %1 (Trailer von Sektor %2): %3</translation>
    </message>
    <message>
        <source>Block %1:</source>
        <translation>Block %1:</translation>
    </message>
    <message>
        <source>  now   %1</source>
        <translation>  jetzt   %1</translation>
    </message>
    <message>
        <source>  after %1</source>
        <translation>  danach  %1</translation>
    </message>
    <message>
        <source>Block %1 left as it is: %2</source>
        <translation>Block %1 bleibt, wie er ist: %2</translation>
    </message>
    <message>
        <source>Reading the card before writing: sector %1 of %2…</source>
        <translation>Die Karte wird vor dem Schreiben gelesen: Sektor %1 von %2…</translation>
    </message>
    <message>
        <source>Nothing was written: the card could not be read before writing: %1.</source>
        <translation>Es wurde nichts geschrieben: Die Karte ließ sich vor dem Schreiben nicht lesen: %1.</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written.</source>
        <translation>Abgebrochen: Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Access bits locked for good</source>
        <translation>Zugriffsbits endgültig gesperrt</translation>
    </message>
    <message>
        <source>The trailers of sectors %1 have access bits that can never be changed again once written: those sectors&apos; conditions become final. Write them all the same?</source>
        <translation>Die Trailer der Sektoren %1 haben Zugriffsbits, die sich nach dem Schreiben nie wieder ändern lassen: Die Bedingungen dieser Sektoren werden endgültig. Trotzdem schreiben?</translation>
    </message>
    <message>
        <source>Nothing was written: the trailers of sectors %1 would lock their sectors for good.</source>
        <translation>Es wurde nichts geschrieben: Die Trailer der Sektoren %1 würden ihre Sektoren endgültig sperren.</translation>
    </message>
    <message>
        <source>Nothing was written: %1.</source>
        <translation>Es wurde nichts geschrieben: %1.</translation>
    </message>
    <message>
        <source>Nothing to write: %1.</source>
        <translation>Nichts zu schreiben: %1.</translation>
    </message>
    <message>
        <source>Write 1 block to the %1 on the module?</source>
        <translation>1 Block auf die %1-Karte auf dem Modul schreiben?</translation>
    </message>
    <message>
        <source>Write %1 blocks to the %2 on the module?</source>
        <translation>%1 Blöcke auf die %2-Karte auf dem Modul schreiben?</translation>
    </message>
    <message>
        <source>Nothing was written.</source>
        <translation>Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>1 block written and read back</source>
        <translation>1 Block geschrieben und zurückgelesen</translation>
    </message>
    <message>
        <source>%1 blocks written and read back</source>
        <translation>%1 Blöcke geschrieben und zurückgelesen</translation>
    </message>
    <message>
        <source>; not written with any key: blocks %1</source>
        <translation>; mit keinem Schlüssel geschrieben: Blöcke %1</translation>
    </message>
    <message>
        <source>; then the device went away</source>
        <translation>; danach ist das Gerät verschwunden</translation>
    </message>
    <message>
        <source>; then the write stopped: %1</source>
        <translation>; danach endete das Schreiben: %1</translation>
    </message>
    <message>
        <source>; then cancelled</source>
        <translation>; danach abgebrochen</translation>
    </message>
    <message>
        <source>Block %1 was written, but the card reads back otherwise (%2).
Written:   %3
Read back: %4</source>
        <translation>Block %1 wurde geschrieben, aber die Karte liest anderes zurück (%2).
Geschrieben:   %3
Zurückgelesen: %4</translation>
    </message>
    <message>
        <source>This is an %1 image, but an %2 card is on the module.</source>
        <translation>Dies ist ein Abbild einer %1-Karte, aber auf dem Modul liegt eine %2-Karte.</translation>
    </message>
    <message>
        <source>Written block %1 (%2 of %3)…</source>
        <translation>Block %1 geschrieben (%2 von %3)…</translation>
    </message>
    <message>
        <source>Keys from %1</source>
        <translation>Schlüssel aus %1</translation>
    </message>
    <message>
        <source>%1 keys loaded from %2.</source>
        <translation>%1 Schlüssel aus %2 geladen.</translation>
    </message>
    <message>
        <source>%1 keys loaded from %2; %3 given again were dropped.</source>
        <translation>%1 Schlüssel aus %2 geladen; %3 doppelt angegebene wurden verworfen.</translation>
    </message>
    <message>
        <source>%1 keys saved to %2.</source>
        <translation>%1 Schlüssel in %2 gesichert.</translation>
    </message>
    <message>
        <source>sector %1: %2</source>
        <translation>Sektor %1: %2</translation>
    </message>
    <message>
        <source>No key has opened a sector yet: read the card first.</source>
        <translation>Noch hat kein Schlüssel einen Sektor geöffnet: Lesen Sie zuerst die Karte.</translation>
    </message>
    <message>
        <source>The keys that opened %1 sectors saved to %2.</source>
        <translation>Die Schlüssel, die %1 Sektoren geöffnet haben, in %2 gesichert.</translation>
    </message>
    <message>
        <source>the map</source>
        <translation>die Übersicht</translation>
    </message>
    <message>
        <source>Card dumps (%1);;All files (*)</source>
        <translation>Kartenabbilder (%1);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1: the name must end in %2.</source>
        <translation>%1: Der Name muss auf %2 enden.</translation>
    </message>
    <message>
        <source>%1 blocks were not read, and a .%2 file cannot mark them: %3 was not written. The blocks read are in %4 (rfidtool-cli restore refuses it); save as %5 to keep them marked.</source>
        <translation>%1 Blöcke wurden nicht gelesen, und eine .%2-Datei kann sie nicht kennzeichnen: %3 wurde nicht geschrieben. Die gelesenen Blöcke stehen in %4 (rfidtool-cli restore lehnt sie ab); speichern Sie als %5, damit sie gekennzeichnet bleiben.</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>Recent card files</source>
        <translation>Zuletzt benutzte Kartendateien</translation>
    </message>
    <message>
        <source>Recent key files</source>
        <translation>Zuletzt benutzte Schlüsseldateien</translation>
    </message>
    <message>
        <source>The key file %1 of last time is not there any more: the list holds the default keys.</source>
        <translation>Die Schlüsseldatei %1 vom letzten Mal ist nicht mehr vorhanden: Die Liste enthält die Standardschlüssel.</translation>
    </message>
    <message>
        <source>The key file of last time was not loaded: %1 The list holds the default keys.</source>
        <translation>Die Schlüsseldatei vom letzten Mal wurde nicht geladen: %1 Die Liste enthält die Standardschlüssel.</translation>
    </message>
    <message>
        <source>%1 is not there any more; it is taken off the recent files.</source>
        <translation>%1 ist nicht mehr vorhanden und wird aus den zuletzt benutzten Dateien entfernt.</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardSession</name>
    <message>
        <source>The module did not answer the card type request within %1 ms.</source>
        <translation>Das Modul hat auf die Kartentyp-Abfrage nicht innerhalb von %1 ms geantwortet.</translation>
    </message>
    <message>
        <source>No card on the module.</source>
        <translation>Keine Karte auf dem Modul.</translation>
    </message>
    <message>
        <source>The card type request failed: %1.</source>
        <translation>Die Kartentyp-Abfrage ist fehlgeschlagen: %1.</translation>
    </message>
</context>
<context>
    <name>rfid::windows::CardTypeWindow</name>
    <message>
        <source>Read Card Type</source>
        <translation>Kartentyp lesen</translation>
    </message>
    <message>
        <source>Put the card on the module</source>
        <translation>Karte auf das Modul legen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>rfid::windows::EepromWindow</name>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation>HEX</translation>
    </message>
    <message>
        <source>Result HEX</source>
        <translation>Ergebnis HEX</translation>
    </message>
    <message>
        <source>Clear Result</source>
        <translation>Ergebnis löschen</translation>
    </message>
    <message>
        <source>Address   (HEX)</source>
        <translation>Adresse   (HEX)</translation>
    </message>
    <message>
        <source>Address (HEX)</source>
        <translation>Adresse (HEX)</translation>
    </message>
    <message>
        <source>Length  (HEX)</source>
        <translation>Länge  (HEX)</translation>
    </message>
    <message>
        <source>Length (HEX)</source>
        <translation>Länge (HEX)</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>READ</source>
        <translation>LESEN</translation>
    </message>
    <message>
        <source>WRITE</source>
        <translation>SCHREIBEN</translation>
    </message>
    <message>
        <source>Input </source>
        <translation>Eingabe </translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>Input HEX</source>
        <translation>Eingabe HEX</translation>
    </message>
    <message>
        <source>Clear Input</source>
        <translation>Eingabe löschen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Incomplete input</source>
        <translation>Unvollständige Eingabe</translation>
    </message>
    <message>
        <source>Addresses in 2 sectors.Writting fail!</source>
        <translation>Adressen in 2 Sektoren. Schreiben fehlgeschlagen!</translation>
    </message>
    <message>
        <source>The Input holds %1 bytes (%2 hex), more than the Length field holds; a write carries at most FA (250) bytes.</source>
        <translation>Die Eingabe enthält %1 Bytes (%2 hex), mehr als das Feld Länge fasst; ein Schreibvorgang überträgt höchstens FA (250) Bytes.</translation>
    </message>
    <message>
        <source>. The box is left as it was.</source>
        <translation>. Das Feld bleibt, wie es war.</translation>
    </message>
</context>
<context>
    <name>rfid::windows::FunctionDialog</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>rfid::windows::FunctionDispatcher</name>
    <message>
        <source>Please put the card on the module, then click OK</source>
        <translation>Bitte die Karte auf das Modul legen und dann auf OK klicken</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Unkown card</source>
        <translation>Unbekannte Karte</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>rfid::windows::InformationWindow</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Please report bug to %1</source>
        <translation>Fehler bitte an %1 melden</translation>
    </message>
    <message>
        <source>The source code of this program is
available and can be ordered here:</source>
        <translation>Der Quelltext dieses Programms ist
erhältlich, hier zu bestellen:</translation>
    </message>
    <message>
        <source>BUY</source>
        <translation>KAUFEN</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>rfid::windows::LinkWaits</name>
    <message>
        <source>The port refused the data</source>
        <translation>Der Port hat die Daten abgelehnt</translation>
    </message>
</context>
<context>
    <name>rfid::windows::ModuleTestWindow</name>
    <message>
        <source>Module Test</source>
        <translation>Modultest</translation>
    </message>
    <message>
        <source>Left changed: %1 holds %2 (it held %3); put it back with: %4</source>
        <translation>Geändert geblieben: %1 enthält %2 (vorher %3); zurücksetzen mit: %4</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>Schritte</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Urteil</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>Answer times</source>
        <translation>Antwortzeiten</translation>
    </message>
    <message>
        <source>Put a card on the module, set the options and click Run.</source>
        <translation>Legen Sie eine Karte auf das Modul, stellen Sie die Optionen ein und klicken Sie auf „Starten“.</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>S50 or S70</source>
        <translation>S50 oder S70</translation>
    </message>
    <message>
        <source>S&amp;kip the serial number and list</source>
        <translation>Seriennummer und Liste ü&amp;berspringen</translation>
    </message>
    <message>
        <source>Skip the serial number and list</source>
        <translation>Seriennummer und Liste überspringen</translation>
    </message>
    <message>
        <source>They need the card tapped or presented; leave them out for a run nobody watches.</source>
        <translation>Sie brauchen eine aufgelegte oder vorgehaltene Karte; lassen Sie sie bei einem Lauf weg, den niemand beobachtet.</translation>
    </message>
    <message>
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message>
        <source>Key type</source>
        <translation>Schlüsseltyp</translation>
    </message>
    <message>
        <source>Key A</source>
        <translation>Schlüssel A</translation>
    </message>
    <message>
        <source>Key B</source>
        <translation>Schlüssel B</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>EEPROM address</source>
        <translation>EEPROM-Adresse</translation>
    </message>
    <message>
        <source>EEPROM bytes</source>
        <translation>EEPROM-Bytes</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Wiederholungen</translation>
    </message>
    <message>
        <source>How often the card type, block and EEPROM steps run; every answer time is kept.</source>
        <translation>Wie oft die Schritte Kartentyp, Block und EEPROM laufen; jede Antwortzeit wird behalten.</translation>
    </message>
    <message>
        <source>Card wait</source>
        <translation>Warten auf Karte</translation>
    </message>
    <message>
        <source>How long the serial number and list steps wait for the card to be tapped or presented.</source>
        <translation>Wie lange die Schritte Seriennummer und Liste darauf warten, dass die Karte aufgelegt oder vorgehalten wird.</translation>
    </message>
    <message>
        <source>Module answer time</source>
        <translation>Antwortzeit des Moduls</translation>
    </message>
    <message>
        <source>How long the module takes to answer a command once it has left the line; each reply is waited for this long plus its line time and 100 ms.</source>
        <translation>Wie lange das Modul für die Antwort auf einen Befehl braucht, sobald dieser die Leitung verlassen hat; auf jede Antwort wird so lange gewartet, dazu ihre Übertragungszeit und 100 ms.</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Save report…</source>
        <translation>Bericht s&amp;peichern…</translation>
    </message>
    <message>
        <source>NOT RUN</source>
        <translation>NICHT GETESTET</translation>
    </message>
    <message>
        <source>The module has not been tested yet.</source>
        <translation>Das Modul wurde noch nicht getestet.</translation>
    </message>
    <message>
        <source>Verdict %1</source>
        <translation>Urteil %1</translation>
    </message>
    <message>
        <source>Card prompt</source>
        <translation>Aufforderung zur Karte</translation>
    </message>
    <message>
        <source>Block %1 is a sector trailer: choose a data block, which the test may write and put back.</source>
        <translation>Block %1 ist ein Sektor-Trailer: Wählen Sie einen Datenblock, den der Test schreiben und wiederherstellen darf.</translation>
    </message>
    <message>
        <source>The key needs 6 bytes: 12 hex digits.</source>
        <translation>Der Schlüssel braucht 6 Bytes: 12 Hex-Ziffern.</translation>
    </message>
    <message>
        <source>The EEPROM address is 1 to 4 hex digits, 0000 to FFFF.</source>
        <translation>Die EEPROM-Adresse besteht aus 1 bis 4 Hex-Ziffern, 0000 bis FFFF.</translation>
    </message>
    <message>
        <source>EEPROM %1 and %2 bytes on cross a 512-byte sector or the end (FFFF): the range must lie within one sector.</source>
        <translation>EEPROM %1 und die %2 Bytes danach überschreiten einen 512-Byte-Sektor oder das Ende (FFFF): Der Bereich muss in einem Sektor liegen.</translation>
    </message>
    <message>
        <source>Open the port first.</source>
        <translation>Öffnen Sie zuerst den Port.</translation>
    </message>
    <message>
        <source>A function is using the port.</source>
        <translation>Eine Funktion benutzt gerade den Port.</translation>
    </message>
    <message>
        <source>RUNNING</source>
        <translation>LÄUFT</translation>
    </message>
    <message>
        <source>Testing the module on %1 at %2 baud…</source>
        <translation>Das Modul an %1 wird mit %2 Baud getestet…</translation>
    </message>
    <message>
        <source>Cancel stops the test after the step under way; what was written is put back.</source>
        <translation>„Abbrechen“ beendet den Test nach dem laufenden Schritt; was geschrieben wurde, wird wiederhergestellt.</translation>
    </message>
    <message>
        <source>Cancelling: the step under way ends, and what was written is put back…</source>
        <translation>Wird abgebrochen: Der laufende Schritt endet, und was geschrieben wurde, wird wiederhergestellt…</translation>
    </message>
    <message>
        <source>%1: %2 in %3, %4</source>
        <translation>%1: %2 in %3, %4</translation>
    </message>
    <message>
        <source>%1 steps done…</source>
        <translation>%1 Schritte erledigt…</translation>
    </message>
    <message>
        <source>%1 of %2 steps passed, %3 skipped.</source>
        <translation>%1 von %2 Schritten bestanden, %3 übersprungen.</translation>
    </message>
    <message>
        <source>STOPPED</source>
        <translation>ABGEBROCHEN</translation>
    </message>
    <message>
        <source>Cancelled after %1. %2</source>
        <translation>Abgebrochen nach %1. %2</translation>
    </message>
    <message>
        <source>no step</source>
        <translation>keinem Schritt</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>Failed: %1: %2. %3</source>
        <translation>Fehlgeschlagen: %1: %2. %3</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>BESTANDEN</translation>
    </message>
    <message>
        <source>Nothing was left changed on the card, the list or the EEPROM.</source>
        <translation>Auf der Karte, in der Liste und im EEPROM ist nichts geändert geblieben.</translation>
    </message>
    <message>
        <source>Save the report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>JSON (*.json);;JUnit XML (*.xml);;All files (*)</source>
        <translation>JSON (*.json);;JUnit-XML (*.xml);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The report is saved as %1.</source>
        <translation>Der Bericht ist als %1 gespeichert.</translation>
    </message>
    <message>
        <source>The report cannot be written: %1</source>
        <translation>Der Bericht kann nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>rfid::windows::PortLine</name>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>Baudrate</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>Rate:</source>
        <translation>Baudrate:</translation>
    </message>
    <message>
        <source>Clos&amp;e port</source>
        <translation>Port schli&amp;eßen</translation>
    </message>
    <message>
        <source>Op&amp;en port</source>
        <translation>Port öffn&amp;en</translation>
    </message>
    <message>
        <source>Port open</source>
        <translation>Port offen</translation>
    </message>
    <message>
        <source>Port closed</source>
        <translation>Port geschlossen</translation>
    </message>
</context>
<context>
    <name>rfid::windows::TraceWindow</name>
    <message>
        <source>Protocol trace</source>
        <translation>Protokollmitschnitt</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Save As…</source>
        <translation>Speichern unter…</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>1 line</source>
        <translation>1 Zeile</translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation>%1 Zeilen</translation>
    </message>
    <message>
        <source>; %1 older dropped (the trace keeps the last %2)</source>
        <translation>; %1 ältere verworfen (der Mitschnitt behält die letzten %2)</translation>
    </message>
    <message>
        <source>Save Protocol Trace</source>
        <translation>Protokollmitschnitt speichern</translation>
    </message>
    <message>
        <source>Text (*.txt);;All files (*)</source>
        <translation>Text (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The trace was not saved to %1.</source>
        <translation>Der Mitschnitt wurde nicht in %1 gespeichert.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>rfid::windows::WindowPlaces</name>
    <message>
        <source>%1: the place remembered for the window &quot;%2&quot; is on no screen now; it opens where it would by default.</source>
        <translation>%1: Der gespeicherte Platz des Fensters „%2“ liegt jetzt auf keinem Bildschirm; es öffnet sich an seinem üblichen Platz.</translation>
    </message>
</context>
</TS>
