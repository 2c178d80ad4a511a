program Ledger;

uses
  Forms,
  Windows,
  LedgerMain in 'LedgerMain.pas' {LedgerForm},
  Accounts in 'Accounts.pas' {AccountsForm},
  Reports in 'Reports\Reports.pas' {ReportsForm},
  DataMod in 'DataMod.pas' {DM: TDataModule};

{$R *.RES}
{$R 'Icons.res'}

begin
  Application.Initialize;
  Application.Title := 'Ledger';
  Application.CreateForm(TDM, DM);
  Application.CreateForm(TLedgerForm, LedgerForm);
  Application.Run;
end.
