/* Resource ids shared by the resource script and the code (plain #defines: windres reads
   this file too). */
#ifndef ZEL_RESOURCE_IDS_H
#define ZEL_RESOURCE_IDS_H

#define IDI_PROGRAM 100
#define IDB_PICTURE 101

/* STARTDLG */
#define IDC_DESTINATION 101
#define IDC_BROWSE 102
#define IDC_INFO_AREA 103
#define IDC_PROGRESS 104
#define IDC_START_PICTURE 105

/* LICENSEDLG */
#define IDC_LICENSE_TEXT 101
#define IDC_LICENSE_PICTURE 102

/* GETPASSWORD1 */
#define IDC_PASSWORD 101
#define IDC_PASSWORD_NAME 102

/* ASKNEXTVOL */
#define IDC_VOLUME_NAME 101
#define IDC_VOLUME_BROWSE 102

/* REPLACEFILEDLG */
#define IDC_REPLACE_NAME 101
#define IDC_OLD_ICON 102
#define IDC_NEW_ICON 103
#define IDC_OLD_SIZE 104
#define IDC_NEW_SIZE 105
#define IDC_OLD_DATE 106
#define IDC_NEW_DATE 107
#define IDC_YES 108
#define IDC_NO 109
#define IDC_RENAME 110
#define IDC_YES_ALL 111
#define IDC_NO_ALL 112
#define IDC_CANCEL_REPLACE 113

/* RENAMEDLG */
#define IDC_OLD_NAME 101
#define IDC_NEW_NAME 102

#endif
