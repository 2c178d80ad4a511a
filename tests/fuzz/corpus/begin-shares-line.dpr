program Sales;

uses
  Forms;

{$R *.RES}

begin Application.Run;
end.
